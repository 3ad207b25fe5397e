// The text of the question shown when no internet connection could be opened.
#pragma once

#include <cstdint>
#include <string>

namespace rlu {

// Throws std::bad_alloc when memory runs out.
std::string ConnectionFailedQuestion(int32_t status);

}  // namespace rlu
