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

// A small record rewritten in place, for a file written at every frame: no
// create or rename each time. Opened once (a link under its name is
// removed, never followed; a new file's folder is forced), each record
// goes whole with one pwrite at offset 0, padded to a fixed size that one
// disk sector holds, and force() makes it durable (fdatasync). A record
// written is in the file for a bridge killed the next moment; forced, it
// survives a power cut too.
class RecordFile {
public:
    static constexpr std::size_t kSize = 512;
    explicit RecordFile(std::filesystem::path file) : file_(std::move(file)) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool write(std::string_view record, std::error_code& ec);
    bool force(std::error_code& ec);
    const std::filesystem::path& path() const { return file_; }

private:
    bool open(std::error_code& ec);
    std::filesystem::path file_;
    int fd_ = -1;
};

// Every step that touches the disk, in order ("write", "fsync", "rename",
// "fsync-dir", "unlink", "mkdir", "pwrite", "fdatasync" with its path), for
// tests of the order.
void observe(std::function<void(const std::string& step, const std::filesystem::path& path)> observer);

}  // namespace kestora::durable
