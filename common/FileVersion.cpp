// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FileVersion.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vnt {

namespace {

// Reads a program file's version from an ELF note without running the file. FileVersionText checks
// the ELF header, loads the section headers and tries each note section until one holds a note
// with the expected owner, type and size. Offsets and sizes come from the file itself, so
// ElfReader checks each read against the file size, and the helpers limit sizes before allocating.
// A helper that finds nothing returns nullopt, and the caller finally gets kUnknownVersion instead
// of an error.
constexpr std::string_view kUnknownVersion = "0.0.0";
constexpr char kNoteOwner[] = "Vantor";  // with its terminating NUL, as the note stores it
constexpr uint32_t kNoteType = 1;
constexpr uint32_t kNoteSize = 8;
// Real program files have a few dozen sections and small notes; bigger values mean damage.
constexpr uint64_t kMaxSectionTable = 1 << 20;
constexpr uint64_t kMaxNoteSection = 1 << 20;

// An open file read at offsets that must lie inside it.
class ElfReader {
  public:
    explicit ElfReader(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        // If the file can't be opened or isn't a regular one, size_ stays 0 and reading the header
        // fails, so no separate error state is needed.
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = st.st_size;
    }
    ~ElfReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ElfReader(const ElfReader&) = delete;
    ElfReader& operator=(const ElfReader&) = delete;

    bool Read(uint64_t offset, void* target, uint64_t length) const {
        // Written as a subtraction because offset + length could wrap around for large values; the
        // first test keeps the subtraction from going below zero.
        if (offset > size_ || length > size_ - offset) return false;
        auto* out = static_cast<char*>(target);
        while (length > 0) {
            const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
            // Zero means the file became shorter after its size was taken.
            if (got <= 0) return false;
            out += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_ = 0;
};

// Only files in this machine's own 64-bit layout are read; others carry no version we know.
bool IsNativeElf64(const Elf64_Ehdr& header) {
    const unsigned char nativeData =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    // The magic bytes come first, as the other fields mean nothing without them. The entry size
    // test also guarantees SectionHeaders a divisor that isn't zero and entries that hold a whole
    // Elf64_Shdr.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == nativeData &&
           header.e_shoff != 0 && header.e_shentsize >= sizeof(Elf64_Shdr);
}

std::optional<std::vector<Elf64_Shdr>> SectionHeaders(const ElfReader& reader,
                                                      const Elf64_Ehdr& header) {
    uint64_t count = header.e_shnum;
    Elf64_Shdr first{};
    if (!reader.Read(header.e_shoff, &first, sizeof first)) return std::nullopt;
    if (count == 0) count = first.sh_size;  // many sections: the real count is kept here
    // Limits the allocation below and keeps i * e_shentsize small. With entries of 64 bytes, at
    // most 16384 sections are accepted.
    if (count > kMaxSectionTable / header.e_shentsize) return std::nullopt;
    std::vector<Elf64_Shdr> sections(count);
    for (uint64_t i = 0; i < count; ++i) {
        // Steps by the file's own entry size, which may be larger than the structure read from it.
        if (!reader.Read(header.e_shoff + i * header.e_shentsize, &sections[i],
                         sizeof(Elf64_Shdr))) {
            return std::nullopt;
        }
    }
    return sections;
}

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    // Rounds up to a multiple: 7 with alignment 4 gives 8, and 8 stays 8.
    return (value + alignment - 1) / alignment * alignment;
}

std::optional<std::string> VersionOfNote(const Elf64_Nhdr& note, const char* name,
                                         const char* descriptor) {
    // The name size is compared before memcmp, which therefore reads only bytes the caller has
    // found to be inside the section.
    if (note.n_type != kNoteType || note.n_namesz != sizeof kNoteOwner ||
        note.n_descsz != kNoteSize || std::memcmp(name, kNoteOwner, sizeof kNoteOwner) != 0) {
        return std::nullopt;
    }
    uint32_t words[2];
    // Copied because the descriptor is a plain char pointer with no promise of alignment for
    // uint32_t.
    std::memcpy(words, descriptor, sizeof words);
    // The words hold 16-bit halves: 0x00080001 and 0x00770000 give "8.1.119". The low half of the
    // second word is not used.
    return std::to_string(words[0] >> 16) + "." + std::to_string(words[0] & 0xFFFF) + "." +
           std::to_string(words[1] >> 16);
}

// Walks the notes one after another: header, padded name, padded descriptor. With alignment 4 and
// a name of 7 bytes, the name is at 12, the descriptor at 20 and, after 8 bytes of it, the next
// note at 28.
std::optional<std::string> VersionInNotes(const std::vector<char>& notes, uint64_t alignment) {
    uint64_t pos = 0;
    while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr note{};
        std::memcpy(&note, notes.data() + pos, sizeof note);
        const uint64_t nameAt = pos + sizeof note;
        const uint64_t descriptorAt = nameAt + AlignUp(note.n_namesz, alignment);
        // The name lies before the descriptor, so this one test covers both. The sizes are 32-bit
        // values added in 64 bits, so the sum can't wrap.
        if (descriptorAt + note.n_descsz > notes.size()) return std::nullopt;
        if (auto version =
                VersionOfNote(note, notes.data() + nameAt, notes.data() + descriptorAt)) {
            return version;
        }
        pos = descriptorAt + AlignUp(note.n_descsz, alignment);
    }
    return std::nullopt;
}

std::optional<std::string> VersionInSection(const ElfReader& reader, const Elf64_Shdr& section) {
    if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSection) return std::nullopt;
    std::vector<char> notes(section.sh_size);
    if (!reader.Read(section.sh_offset, notes.data(), notes.size())) return std::nullopt;
    // Any alignment other than 8 is treated as 4, so a 0 from the file never reaches the division
    // in AlignUp.
    return VersionInNotes(notes, section.sh_addralign == 8 ? 8 : 4);
}

}  // namespace

std::string FileVersionText(const std::filesystem::path& file) {
    const ElfReader reader(file);
    Elf64_Ehdr header{};
    if (!reader.Read(0, &header, sizeof header) || !IsNativeElf64(header)) {
        return std::string(kUnknownVersion);
    }
    const auto sections = SectionHeaders(reader, header);
    if (!sections) return std::string(kUnknownVersion);
    for (const Elf64_Shdr& section : *sections) {
        // A section that can't be read or has no matching note doesn't end the search; the first
        // version found wins.
        if (auto version = VersionInSection(reader, section)) return *version;
    }
    return std::string(kUnknownVersion);
}

std::filesystem::path RunningProgramFile() {
    // Relies on Linux's /proc; read_symlink throws std::filesystem::filesystem_error when the link
    // can't be read.
    return std::filesystem::read_symlink("/proc/self/exe");
}

}  // namespace vnt
