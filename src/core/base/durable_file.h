#pragma once
// Writing into folders that others can write too, so that a power cut or a
// planted link does no harm:
// - a file is written whole under a fresh temporary name in its own folder
//   (created exclusively, never through a link), forced to the disk and
//   renamed over its name, and the folder is forced after the rename: a
//   link planted under the name is replaced, never followed;
// - a move is a rename followed by forcing the target's folder and then the
//   source's, so that after a power cut the file is in exactly one place and
//   whatever records the move afterwards is true.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace kestora::durable {

// The longest file name the folders take (bytes).
inline constexpr std::size_t kNameMax = 255;

// name cut by characters so that name + suffix fits kNameMax bytes.
std::string fitName(std::string_view name, std::string_view suffix);

// Replaces file with data; false with ec set when it could not.
bool writeFile(const std::filesystem::path& file, std::string_view data, std::error_code& ec);
// Moves source to target by a rename (a link at target is replaced).
bool move(const std::filesystem::path& source, const std::filesystem::path& target, std::error_code& ec);
// Removes file, and forces its folder.
bool remove(const std::filesystem::path& file, std::error_code& ec);
// Creates the folder (not through a link) and forces its parent; true
// when it is a real folder afterwards.
bool makeFolder(const std::filesystem::path& folder, std::error_code& ec);
// Forces a folder's entries to the disk.
bool syncFolder(const std::filesystem::path& folder);

// Every step that touches the disk, in order ("write", "fsync", "rename",
// "fsync-dir", "unlink", "mkdir" with its path), for tests of the order.
void observe(std::function<void(const std::string& step, const std::filesystem::path& path)> observer);

}  // namespace kestora::durable
