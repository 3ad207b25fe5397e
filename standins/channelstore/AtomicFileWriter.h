// Replacing a file so that whoever reads it, and a crash at any moment, sees the old file or
// the new one and never a mixture: the new text goes to a temporary file beside it, made with the
// old file's rights, is flushed to disk, and then takes the old file's place in one rename and
// its attributes after.
//
// Each write has a temporary file of its own, named after the process, the thread and a count,
// and made only if no file has that name, so writers never write into each other's files and a
// leftover that nobody can overwrite is in no one's way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rlu::channel {

// Changes the temporary file, named by its wide path, before it replaces the file; false
// makes the write fail.
using TemporaryEdit = std::function<bool(const std::wstring& temporary)>;

// False when the file could not be replaced; the old file is then unchanged and the temporary
// one removed.
bool ReplaceFileAtomically(const std::wstring& target, std::string_view bytes,
                           const TemporaryEdit& edit = nullptr);

// Removes the temporary files writers of `target` left when they died; one that cannot be
// removed is left where it is.
void RemoveLeftoverTemporaries(const std::wstring& target);

}  // namespace rlu::channel
