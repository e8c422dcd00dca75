// SPDX-License-Identifier: GPL-3.0-or-later
// The version note of program files: the test program's own stamp, hand-built ELF files with
// good and bad notes, and files that are no program at all.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

#include "common/AtomicFile.h"
#include "common/FileVersion.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Builds small ELF files in memory, writes them to disk and checks the version text that
// FileVersionText finds in them. Note and VersionWords make the bytes of a note, ElfFile wraps
// them in a header and a section table, and ElfShape picks the one property in which a file
// departs from the normal form. Further tests read the running test program itself and files that
// hold no readable note, for which "0.0.0" is expected in place of an exception.
void AppendPadded(std::string& out, std::string_view bytes, size_t alignment) {
    out += bytes;
    // The outer remainder keeps a full length from gaining a whole extra block. With alignment 4,
    // 7 bytes get (4 - 3) % 4 = 1 zero and 8 bytes get (4 - 0) % 4 = 0.
    out.append((alignment - bytes.size() % alignment) % alignment, '\0');
}

std::string Note(const std::string& owner, uint32_t type, const std::string& descriptor,
                 size_t alignment = 4) {
    // The sizes in the header leave the padding out, but the owner's size includes its closing
    // zero: "Vantor" counts as 7.
    const Elf64_Nhdr header{static_cast<Elf64_Word>(owner.size() + 1),
                            static_cast<Elf64_Word>(descriptor.size()), type};
    std::string note(reinterpret_cast<const char*>(&header), sizeof header);
    AppendPadded(note, std::string(owner.c_str(), owner.size() + 1), alignment);
    AppendPadded(note, descriptor, alignment);
    return note;
}

std::string VersionWords(uint32_t major, uint32_t minor, uint32_t release, uint32_t build) {
    // Two 16-bit numbers share a word, so each must stay within 65535. Version 8.300 becomes 8 *
    // 65536 + 300 = 524588.
    const uint32_t words[2] = {major << 16 | minor, release << 16 | build};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

// The defaults describe a well-formed file, so a case names just the member it changes.
struct ElfShape {
    unsigned char elfClass = ELFCLASS64;
    uint32_t sectionType = SHT_NOTE;
    uint64_t alignment = 4;
    bool countInFirstSection = false;  // the form used by files with very many sections
};

// An ELF header, the notes, and a section table of a null section and one note section.
std::string ElfFile(const std::string& notes, const ElfShape& shape) {
    // Room for the header is kept free first and filled in later, because the header needs the
    // position of the section table.
    std::string file(sizeof(Elf64_Ehdr), '\0');
    AppendPadded(file, notes, 8);
    Elf64_Shdr sections[2] = {};
    // In ELF a section count of 0 in the header means that the size field of the first section
    // holds the real count.
    if (shape.countInFirstSection) sections[0].sh_size = 2;
    sections[1].sh_type = shape.sectionType;
    sections[1].sh_offset = sizeof(Elf64_Ehdr);
    // The unpadded size, so the zeros that ElfFile adds behind the notes are not part of the
    // section.
    sections[1].sh_size = notes.size();
    sections[1].sh_addralign = shape.alignment;

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = shape.elfClass;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    // This has to be read before the table is appended. A stamp of 28 bytes is padded to 32, so
    // the table starts at 64 + 32 = 96.
    header.e_shoff = file.size();
    header.e_ehsize = sizeof header;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = shape.countInFirstSection ? 0 : 2;
    std::memcpy(file.data(), &header, sizeof header);
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

struct VersionCase {
    std::string name;
    std::string notes;
    ElfShape shape;
    std::string version;
};

// Changes the size that the note claims and leaves its bytes alone, so that claim and content
// disagree.
std::string WithDescriptorSize(std::string note, uint32_t size) {
    std::memcpy(note.data() + offsetof(Elf64_Nhdr, n_descsz), &size, sizeof size);
    return note;
}

TEST(FileVersion, ReadsTheVantorNoteOfElfFiles) {
    const std::string stamp = Note("Vantor", 1, VersionWords(8, 300, 2, 7));
    const std::string gnuNote = Note("GNU", 3, "abcd");
    // The build number 7 does not appear in the expected text. "Vantar" has the right length and
    // "Vanto" is a true prefix, so the owner must match in full. The size 0xFFFFFFF0 is near the
    // 32-bit limit: added to the descriptor's offset of 20 in 32 bits it would wrap round to 4 and
    // seem to fit.
    const VersionCase cases[] = {
        {"stamped", stamp, {}, "8.300.2"},
        {"after another note", gnuNote + stamp, {}, "8.300.2"},
        {"largest numbers",
         Note("Vantor", 1, VersionWords(65535, 65535, 65535, 65535)),
         {},
         "65535.65535.65535"},
        {"eight-byte aligned notes",
         Note("GNU", 3, "abcd", 8) + Note("Vantor", 1, VersionWords(1, 0, 0, 5), 8),
         {.alignment = 8},
         "1.0.0"},
        {"section count in the first section", stamp, {.countInFirstSection = true}, "8.300.2"},
        {"other owner", Note("Vantar", 1, VersionWords(8, 1, 0, 0)), {}, "0.0.0"},
        {"owner prefix", Note("Vanto", 1, VersionWords(8, 1, 0, 0)), {}, "0.0.0"},
        {"other type", Note("Vantor", 2, VersionWords(8, 1, 0, 0)), {}, "0.0.0"},
        {"short descriptor", Note("Vantor", 1, "abcd"), {}, "0.0.0"},
        {"descriptor beyond the section", WithDescriptorSize(stamp, 0xFFFFFFF0u), {}, "0.0.0"},
        {"not a note section", stamp, {.sectionType = SHT_PROGBITS}, "0.0.0"},
        {"32-bit class", stamp, {.elfClass = ELFCLASS32}, "0.0.0"},
        {"no notes", "", {}, "0.0.0"},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "program";
        WriteFileAtomically(file, ElfFile(c.notes, c.shape));
        EXPECT_EQ(FileVersionText(file), c.version);
    }
}

TEST(FileVersion, TheBuildStampsThisProgram) {
    const fs::path self = RunningProgramFile();
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(FileVersionText(self), VANTOR_EXPECTED_VERSION);

    test::TempFolder folder;
    // The version belongs to the content, so a copy under another name has to report the same one.
    const fs::path copy = folder / "renamed-copy";
    fs::copy_file(self, copy);
    EXPECT_EQ(FileVersionText(copy), VANTOR_EXPECTED_VERSION);
}

TEST(FileVersion, FilesWithoutAReadableNoteGiveZeros) {
    test::TempFolder folder;
    const std::string self = ReadWholeFile(RunningProgramFile());
    // The cut program still has its ELF header, but the table position given there lies beyond the
    // end of the file.
    const std::pair<std::string, std::string> files[] = {
        {"empty", ""},
        {"text", "#!/bin/sh\necho hello\n"},
        {"only the ELF magic",
         "\x7f"
         "ELF"},
        {"program cut before its section table", self.substr(0, 4096)},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        WriteFileAtomically(folder / name, content);
        EXPECT_EQ(FileVersionText(folder / name), "0.0.0");
    }
    // Here a missing file or a folder is no error, unlike with ReadWholeFile, which throws for
    // both.
    EXPECT_EQ(FileVersionText(folder / "missing"), "0.0.0");
    EXPECT_EQ(FileVersionText(folder.Path()), "0.0.0");
}

}  // namespace
}  // namespace vnt
