// SPDX-License-Identifier: GPL-3.0-or-later
// INI files: parsing, value rules, write order, codings and atomic saving.
#include <gtest/gtest.h>

#include <system_error>

#include "common/AtomicFile.h"
#include "common/IniFile.h"
#include "common/TextFile.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

// Parses literal text or fills an empty IniFile through its Write methods, then checks what
// ReadString, ReadInteger, ReadBool and Serialize give back. Parse and Serialize work on text
// alone, so only the last three cases use files in a TempFolder, through Load and Save. The sample
// mixes both kinds of line ending, repeats a section and a key in other letter case and ends
// without a line break, so one parse covers many rules at once.
const std::string kSample =
    "; settings\r\n"
    "orphan=ignored\r\n"
    "[File]\r\n"
    "FileMode=2\r\n"
    "Location =  \"  /srv/Vantor/phrases.vtp  \"  \r\n"
    "\r\n"
    "Quoted='single'\r\n"
    "Half=\"open\r\n"
    "Inner=a \"b\" c\r\n"
    "no equals sign\r\n"
    "[network]\n"
    "Port=1026\n"
    "port=9999\n"
    "Empty=\n"
    "  ; indented comment=1\n"
    "[FILE]\r\n"
    "BackupCount=10";

// Blanks around a value go first, then one matching pair of quotes, so the blanks inside the
// quoted Location stay. The lone quote of Half has no partner and the quotes of Inner are not at
// both ends, so both values are kept as written.
TEST(IniFile, ParsesSectionsKeysAndValueRules) {
    const IniFile ini = IniFile::Parse(kSample);
    // The expected value separates a key that is present but empty, which gives "", from one that
    // does not exist, which gives nullopt.
    const std::pair<std::pair<std::string, std::string>, std::optional<std::string>> cases[] = {
        {{"File", "FileMode"}, "2"},
        {{"file", "LOCATION"}, "  /srv/Vantor/phrases.vtp  "},
        {{"File", "Quoted"}, "single"},
        {{"File", "Half"}, "\"open"},
        {{"File", "Inner"}, "a \"b\" c"},
        {{"Network", "Port"}, "1026"},  // the first of repeated keys counts
        {{"Network", "Empty"}, ""},
        {{"File", "BackupCount"}, "10"},  // a repeated section continues the first
        {{"File", "orphan"}, std::nullopt},
        {{"Network", "; indented comment"}, std::nullopt},
        {{"File", "no equals sign"}, std::nullopt},
        {{"Missing", "Port"}, std::nullopt},
    };
    for (const auto& [where, value] : cases) {
        SCOPED_TRACE(where.first + "/" + where.second);
        EXPECT_EQ(ini.ReadString(where.first, where.second), value);
    }
    // With a third argument the missing key gives that text instead of nullopt.
    EXPECT_EQ(ini.ReadString("Network", "Password", "none"), "none");
}

// Shared by the integer and boolean tests. A value of nullopt means that the text is no integer;
// the boolean test looks only at whether the value is zero, so "2" can be listed there with 1.
struct IntegerCase {
    std::string text;
    std::optional<int32_t> value;
};

// Hexadecimal may use all 32 bits, so 0xFFFFFFFF gives -1, while decimal must fit the signed range
// and 2147483648 counts as missing. The lowest number is written as -2147483647 - 1 because
// 2147483648 does not fit an int before the minus is applied.
TEST(IniFile, IntegersAreDecimalOrHexadecimalElseMissing) {
    const IntegerCase cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+5", 5},
        {"0x1F", 31},
        {"0XfF", 255},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},  // 32 bits wrap like a register
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"yes", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInteger(c.text), c.value);
        IniFile ini;
        ini.WriteString("S", "K", c.text);
        // 4711 is not among the expected numbers, so a fallback cannot be mistaken for a parsed
        // value.
        EXPECT_EQ(ini.ReadInteger("S", "K", 4711), c.value.value_or(4711));
    }
    // The quotes are removed before the number is read.
    EXPECT_EQ(IniFile::Parse("[S]\nK=\"42\"").ReadInteger("S", "K", 0), 42);
}

TEST(IniFile, BooleansAreAnyNonZeroInteger) {
    const IntegerCase cases[] = {{"1", 1},
                                 {"0", 0},
                                 {"2", 1},
                                 {"-1", 1},
                                 {"0x0", 0},
                                 {"yes", std::nullopt},
                                 {"true", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.WriteString("S", "K", c.text);
        // Both fallbacks are tried because one alone could match by chance: "0" must give false
        // even when the fallback is true, and "yes" must follow the fallback each time.
        for (const bool fallback : {false, true}) {
            EXPECT_EQ(ini.ReadBool("S", "K", fallback), c.value ? *c.value != 0 : fallback);
        }
    }
    IniFile ini;
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(ini.ReadString("S", "On"), "1");
    EXPECT_EQ(ini.ReadString("S", "Off"), "0");
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(IniFile, NewSectionsAndKeysKeepTheOrderOfTheirFirstWrite) {
    IniFile ini;
    ini.WriteInteger("File", "FileMode", 0);
    ini.WriteString("File", "Location", "");
    ini.WriteInteger("Network", "Port", 1026);
    ini.WriteBool("Logging", "DoLog", true);
    // File already exists, so this key joins it after Location although Network and Logging were
    // written in between.
    ini.WriteBool("File", "DoBackup", true);
    ini.WriteInteger("network", "PORT", 8080);  // replaces, keeps its place and spelling
    // A blank line separates sections, and none follows the last one.
    EXPECT_EQ(ini.Serialize(),
              "[File]\r\nFileMode=0\r\nLocation=\r\nDoBackup=1\r\n\r\n"
              "[Network]\r\nPort=8080\r\n\r\n"
              "[Logging]\r\nDoLog=1\r\n");
}

// The reader trims blanks and removes a pair of quotes, so "  padded  " and "'single'" come back
// whole only if the writer guards them. "a=b;c" shows that just the first equals sign splits the
// line and that a semicolon inside a value starts no comment.
TEST(IniFile, WrittenValuesReadBackUnchanged) {
    const std::string values[] = {"plain", "  padded  ", "\"quoted\"", "'single'",
                                  "a=b;c", "",           "\"",         "x\xC3\xA4\xE2\x82\xAC"};
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        IniFile ini;
        ini.WriteString("S", "K", value);
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).ReadString("S", "K"), value);
    }
}

TEST(IniFile, LineBreaksInAValueCannotAddKeys) {
    IniFile ini;
    // Written as they are, these breaks would start a Network section on the next parse. Each CR
    // or LF comes back as one blank instead, so "\r\n" leaves two blanks and "\n" one.
    ini.WriteString("File", "Location", "x\r\n[Network]\nPassword=evil");
    const IniFile reread = IniFile::Parse(ini.Serialize());
    EXPECT_EQ(reread.ReadString("Network", "Password"), std::nullopt);
    EXPECT_EQ(reread.ReadString("File", "Location"), "x  [Network] Password=evil");
}

TEST(IniFile, ANulInAValueIsStoredAsABlankSoTheFileStaysText) {
    IniFile ini;
    // The length is given because a plain literal would end at the NUL: 6 characters before it,
    // the NUL itself and 5 after it make 12.
    ini.WriteString("File", "Location", std::string("/srv/a\0b.vtp", 12));
    const std::string text = ini.Serialize();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(IniFile::Parse(text).ReadString("File", "Location"), "/srv/a b.vtp");
}

TEST(IniFile, Utf16FilesAreReadAndSavedAsUtf16) {
    for (const TextEncoding encoding : {TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        test::TempFolder folder;
        const auto path = folder / "config.ini";
        WriteFileAtomically(path, EncodeText("[File]\r\nLocation=/srv/\xC3\x84.vtp\r\n", encoding));
        // Load has to remember the coding it found, since Save is given only the path.
        IniFile ini = IniFile::Load(path);
        EXPECT_EQ(ini.ReadString("File", "Location"), "/srv/\xC3\x84.vtp");
        ini.WriteInteger("Network", "Port", 1026);
        ini.Save(path);
        // The raw bytes are decoded here because reading through IniFile alone would not show
        // which coding was saved.
        const DecodedText saved = DecodeText(ReadWholeFile(path));
        EXPECT_EQ(saved.encoding, encoding);
        const IniFile reread = IniFile::Load(path);
        EXPECT_EQ(reread.ReadString("File", "Location"), "/srv/\xC3\x84.vtp");
        EXPECT_EQ(reread.ReadInteger("Network", "Port", 0), 1026);
    }
}

TEST(IniFile, NewFilesAreUtf8AndMissingFilesAreEmpty) {
    test::TempFolder folder;
    const auto path = folder / "config.ini";
    IniFile ini = IniFile::Load(path);
    // A missing file is no error, so a first start can load, fill and save the same object.
    EXPECT_EQ(ini.Serialize(), "");
    ini.WriteString("File", "Location", "/srv/\xC3\x84.vtp");
    ini.Save(path);
    // The comparison covers the whole file, so a byte-order mark in front would fail it.
    EXPECT_EQ(ReadWholeFile(path), "[File]\r\nLocation=/srv/\xC3\x84.vtp\r\n");
    EXPECT_THROW(IniFile::Load(folder.Path()), std::system_error);  // a folder is unreadable
}

TEST(IniFile, AFailedSaveThrowsAndKeepsTheOldFile) {
    test::TempFolder folder;
    const auto path = folder / "config.ini";
    IniFile ini;
    ini.WriteInteger("Network", "Port", 1026);
    ini.Save(path);
    ini.WriteInteger("Network", "Port", 2000);
    // The parent of the target is a regular file: no file can be created there, even as root.
    EXPECT_THROW(ini.Save(path / "config.ini"), std::system_error);
    // The object in memory already holds 2000; the file must still hold the 1026 of the first
    // Save.
    EXPECT_EQ(IniFile::Load(path).ReadInteger("Network", "Port", 0), 1026);
}

}  // namespace
}  // namespace vnt
