#include "catalog/records.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

namespace vu::catalog {
namespace {

using fixture::DirRecordBytes;
using fixture::FileRecordBytes;

struct FileCase {
  const char* what;
  FileRecord record;        // as the program holds it
  std::string bytes;        // the same record built from the layout table
  FileRecord read_back;     // what reading the bytes gives
};

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases;
  auto same = [&](const char* what, FileRecord r, std::string bytes) {
    cases.push_back({what, r, std::move(bytes), r});
  };
  same("ascii name, no title", MakeFileRecord("README.TXT", "97/05/12", 0, 1234),
       FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1234));
  same("double-byte name with 0x5C trail bytes", MakeFileRecord("表示ソフト.LZH", "97/05/12", 7, 56789),
       FileRecordBytes("\x95\x5c\x8e\xa6\x83\x5c\x83\x74\x83\x67.LZH", 9, "", 0, "97/05/12", 7, 56789));
  same("half-width katakana and a title", MakeFileRecord("ﾃﾞｰﾀ.DAT", "98/01/02", 1, 0, "顧客データ"),
       FileRecordBytes("\xc3\xde\xb0\xc0.DAT", 8, "\x8c\xda\x8b\x71\x83\x66\x81\x5b\x83\x5e", 5, "98/01/02", 1, 0));
  same("largest size and numbers", MakeFileRecord("BIG.ISO", "99/12/31", 32767, INT32_MAX),
       FileRecordBytes("BIG.ISO", 7, "", 0, "99/12/31", 32767, INT32_MAX));

  // A name of 200 characters keeps NameLen 200 and is cut to the field.
  std::string long_name = Repeat("A", 200);
  FileRecord long_ascii = MakeFileRecord(long_name, "97/01/01", 0, 1);
  FileRecord long_ascii_read = long_ascii;
  long_ascii_read.Name = Repeat("A", 150);
  cases.push_back({"ascii name longer than the field", long_ascii,
                   FileRecordBytes(long_name, 200, "", 0, "97/01/01", 0, 1), long_ascii_read});

  // 149 bytes of ASCII and a double-byte character: the character does not
  // fit, and the last byte is padding, not half a character. Reading takes
  // the first NameLen (150) characters of the field, the padding blank too.
  FileRecord straddle = MakeFileRecord(Repeat("B", 149) + "表", "97/01/01", 0, 1);
  FileRecord straddle_read = straddle;
  straddle_read.Name = Repeat("B", 149) + " ";
  cases.push_back({"double-byte character across the field's end", straddle,
                   FileRecordBytes(Repeat("B", 149), 150, "", 0, "97/01/01", 0, 1), straddle_read});

  // A title of 100 double-byte characters: 80 fit in 160 bytes.
  FileRecord long_title = MakeFileRecord("T.TXT", "97/01/01", 0, 1, Repeat("漢", 100));
  FileRecord long_title_read = long_title;
  long_title_read.Title = Repeat("漢", 80);
  cases.push_back({"title longer than the field", long_title,
                   FileRecordBytes("T.TXT", 5, Repeat("\x8a\xbf", 80), 100, "97/01/01", 0, 1), long_title_read});
  return cases;
}

TEST(FileRecordLayout, WritesAndReadsTheTableBytes) {
  for (const auto& c : FileCases()) {
    char out[kFileRecordSize];
    ASSERT_TRUE(EncodeFileRecord(c.record, out)) << c.what;
    EXPECT_EQ(std::string(out, kFileRecordSize), c.bytes) << c.what;
    FileRecord r;
    ASSERT_TRUE(DecodeFileRecord(c.bytes.data(), r)) << c.what;
    EXPECT_EQ(r, c.read_back) << c.what;
  }
}

TEST(DirRecordLayout, WritesAndReadsTheTableBytes) {
  const std::pair<DirRecord, std::string> cases[] = {
      {MakeDirRecord("a:", 12, 0), DirRecordBytes("a:", 2, 12, 0)},
      {MakeDirRecord("Nif:", 0, 0), DirRecordBytes("Nif:", 4, 0, 0)},
      {MakeDirRecord("ソフト", 300, 17), DirRecordBytes("\x83\x5c\x83\x74\x83\x67", 3, 300, 17)},
  };
  for (const auto& [record, bytes] : cases) {
    char out[kDirRecordSize];
    ASSERT_TRUE(EncodeDirRecord(record, out));
    EXPECT_EQ(std::string(out, kDirRecordSize), bytes) << record.Name;
    DirRecord r;
    ASSERT_TRUE(DecodeDirRecord(bytes.data(), r));
    EXPECT_EQ(r, record);
  }
}

TEST(FileRecordLayout, ReadsOnlyTheCountedCharacters) {
  // Bytes after NameLen characters (stale text of a longer name) are not part
  // of the name; a title with TitleLen 0 is ignored whatever its bytes.
  FileRecord r;
  ASSERT_TRUE(DecodeFileRecord(FileRecordBytes("AB.TXTOLD", 6, "junk", 0, "97/05/12", 0, 1).data(), r));
  EXPECT_EQ(r.Name, "AB.TXT");
  EXPECT_EQ(r.Title, "");
  ASSERT_TRUE(DecodeFileRecord(FileRecordBytes("\x95\x5c\x8e\xa6", 1, "", 0, "", 0, 1).data(), r));
  EXPECT_EQ(r.Name, "表");
  // A NameLen past the field: the blanks after the text are padding, for a
  // name of single bytes and one of double-byte characters alike.
  ASSERT_TRUE(DecodeFileRecord(FileRecordBytes("AB", 200, "", 0, "", 0, 1).data(), r));
  EXPECT_EQ(r.Name, "AB");
  ASSERT_TRUE(DecodeFileRecord(FileRecordBytes("\x95\x5c A", 200, "", 0, "", 0, 1).data(), r));
  EXPECT_EQ(r.Name, "表 A");
}

// A reader reuses one record for a whole pass and takes a short ASCII text
// in one load of 16 bytes: each text, of lengths around 8 and 16 bytes, of
// the same length as the one before or not, must come out as it would alone,
// with nothing of the record before it and nothing past its count.
TEST(FileRecordLayout, ReusedRecordGivesEveryTextAsItsOwn) {
  struct Case {
    std::string name;
    int name_len;
    std::string title;
    int title_len;
    std::string date;
    std::string want_name, want_title, want_date;
  };
  std::vector<Case> cases;
  const std::string letters = "ABCDEFGHIJKLMNOPQRST", lower = "abcdefghijklmnopqrst";
  for (int len = 0; len <= 18; ++len) {
    // Stale double-byte text right after the counted bytes.
    cases.push_back({letters.substr(0, len) + "\x95\x5c", len, "", 0, "97/05/12", letters.substr(0, len), "", "97/05/12"});
    cases.push_back({lower.substr(0, len) + "\xb1", len, "", 0, "97/05/12", lower.substr(0, len), "", "97/05/12"});
  }
  const std::string fifteen = letters.substr(0, 15), eight = letters.substr(0, 8);
  cases.push_back({fifteen + "\x95\x5c", 16, "", 0, "97/05/12", fifteen + "表", "", "97/05/12"});  // lead byte 16th
  cases.push_back({fifteen + "\xb1", 16, "", 0, "97/05/12", fifteen + "ｱ", "", "97/05/12"});       // half-width kana 16th
  cases.push_back({eight + "\xb1", 9, "", 0, "97/05/12", eight + "ｱ", "", "97/05/12"});
  cases.push_back({"\x95\x5c" + letters, 17, "", 0, "97/05/12", "表" + letters.substr(0, 16), "", "97/05/12"});
  cases.push_back({"A?B.TXT", 7, "?", 1, "97/05/12", "A?B.TXT", "?", "97/05/12"});
  // A title cut after its count, and a title of 16 ASCII bytes then stale kana.
  cases.push_back({"T.TXT", 5, "\x8c\xda\x8b\x71\x83\x66\x81\x5b\x83\x5e", 3, "98/01/02", "T.TXT", "顧客デ", "98/01/02"});
  cases.push_back({"T.TXT", 5, letters.substr(0, 16) + "\xb1", 16, "98/01/02", "T.TXT", letters.substr(0, 16), "98/01/02"});
  // A date that is not ASCII.
  cases.push_back({"D.TXT", 5, "", 0, "\x82\x58" "7/05/1", "D.TXT", "", "９7/05/1"});
  // A name at the field's full length ending in a lead byte with no trail.
  cases.push_back({std::string(149, 'A') + "\x95", 150, "", 0, "97/05/12", std::string(149, 'A') + "\xEF\xBF\xBD", "", "97/05/12"});

  for (bool backwards : {false, true}) {
    FileRecord reused;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const Case& c = cases[backwards ? cases.size() - 1 - k : k];
      const std::string bytes = FileRecordBytes(c.name, c.name_len, c.title, c.title_len, c.date, 0, 1);
      ASSERT_TRUE(DecodeFileRecord(bytes.data(), reused));
      EXPECT_EQ(reused.Name, c.want_name) << c.name_len << (backwards ? " backwards" : "");
      EXPECT_EQ(reused.Title, c.want_title) << c.name_len;
      EXPECT_EQ(reused.Date, c.want_date) << c.name_len;
    }
  }
}

TEST(RecordLayout, RefusesImpossibleLengths) {
  FileRecord f;
  Status s = DecodeFileRecord(FileRecordBytes("A", -1, "", 0, "", 0, 1).data(), f);
  EXPECT_EQ(s.kind, StoreError::Damaged);
  EXPECT_NE(s.error.find("NameLen"), std::string::npos) << s.error;
  s = DecodeFileRecord(FileRecordBytes("A", 1, "T", -300, "", 0, 1).data(), f);
  EXPECT_NE(s.error.find("TitleLen"), std::string::npos) << s.error;
  DirRecord d;
  EXPECT_EQ(DecodeDirRecord(DirRecordBytes("A", -2, 0, 0).data(), d).kind, StoreError::Damaged);

  char out[kFileRecordSize];
  FileRecord bad = MakeFileRecord("A", "", 40000, 0);
  EXPECT_FALSE(EncodeFileRecord(bad, out));  // DirNo does not fit 16 bits
}

}  // namespace
}  // namespace vu::catalog
