#pragma once

#include <QString>
#include <string>
#include <vector>

// A file of access codes (the codes file, a systemd credential) is a few
// lines; anything larger is no such file.
inline constexpr size_t kMaxSecretFileBytes = 4096;

// Reads a file of codes whole into bytes (which the caller wipes). A file
// that does not exist gives false when missingIsFine; everything that is
// wrong with it throws AccessCodeError naming it as shown, never its
// content: a link (not followed), no plain file, larger than
// kMaxSecretFileBytes, unreadable. With ownFile, on Linux the file must
// also be the user's own and closed to group and others, as ssh wants its
// keys; Windows has no such modes (a file in the user's profile is closed
// to other users by its folder's rights).
bool ReadSecretFile(const QString& path, const std::string& shown, bool ownFile, bool missingIsFine,
                    std::vector<char>& bytes);
