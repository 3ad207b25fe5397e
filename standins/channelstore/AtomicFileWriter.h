// Replacing a file so that whoever reads it, and a crash at any moment, sees the old file or
// the new one and never a mixture: the new text goes to a temporary file beside it, is flushed
// to disk, and then takes the old file's place in one rename.
#pragma once

#include <string>
#include <string_view>

namespace rlu::channel {

// False when the file could not be replaced; the old file is then unchanged and the temporary
// one removed.
bool ReplaceFileAtomically(const std::wstring& target, const std::wstring& temporary,
                           std::string_view bytes);

}  // namespace rlu::channel
