// The agent's version: its version resource and the agent version of its status block.
#pragma once

#define RLD_AGENT_VERSION_NUMBERS 12, 0, 3004, 7
#define RLD_AGENT_VERSION_TEXT "12.0.3004.7"
