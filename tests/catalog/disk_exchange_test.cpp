// Export and import of one disk: the round trip between two catalogs, the
// faults of an exported folder (each refused with nothing written), the
// names an import may not take, files that are not regular, the refusals
// of the export, and both cut short after every step.
#include "catalog/disk_exchange.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/store_ops.h"
#include "platform/text/cp932.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/killed_child.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;
using Kind = ExchangeFailure::Kind;

// Two catalogs under one temporary folder: source holds the sample disks to export, data starts
// with an empty index to import into, and out lies between them as the place an export is written
// to. Tests that need a damaged export write its three files into out directly instead of calling
// ExportDisk.
class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = tmp_.path() / "source";
    data_ = tmp_.path() / "data";
    out_ = tmp_.path() / "out";
    WriteSampleDisk(source_);
    // An empty index file, not a missing one, is the starting state that ExpectCatalogUntouched
    // compares with.
    WriteBytes(data_ / "filebase.dat", "");
    // An export does not create its target directory: one that is missing is refused as NotReady,
    // so out has to exist beforehand.
    sfs::create_directories(out_);
  }

  // The data directory holds no disk, no temporary folder and no journal.
  void ExpectCatalogUntouched() {
    // Comparing the whole map makes a leftover file or folder of any name a failure. Snapshot
    // passes over the lock file, so an import may have created that one.
    EXPECT_EQ(Snapshot(data_), (std::map<std::string, std::string>{{"filebase.dat", ""}}));
  }

  std::vector<std::string> Findings() {
    std::vector<std::string> findings;
    // The return value and the list are checked apart: the call has to return true, and the caller
    // then compares the findings with an empty list.
    EXPECT_TRUE(CheckCatalog(target_, {}, findings));
    return findings;
  }

  TempDir tmp_;
  sfs::path source_, data_, out_;
  // The paths are spelled out from tmp_ because source_ and data_ are still empty when the members
  // are initialized; SetUp assigns them later. tmp_ has to stay declared before both stores.
  CatalogStore from_{(tmp_.path() / "source").string()};
  CatalogStore target_{(tmp_.path() / "data").string()};
};

TEST_F(Exchange, ADiskExportedAndImportedIsTheSameDiskAndNeitherIsDoneTwice) {
  ASSERT_EQ(ExportDisk(from_, kDiskNameUtf8, out_.string()), std::nullopt);
  const sfs::path folder = out_ / kDiskNameUtf8;
  // Snapshot lists the folder itself as "DOSツール/", which with base.dat, file.dat and dir.dat makes
  // 4.
  EXPECT_EQ(Snapshot(out_).size(), 4u);  // the folder and its three files, nothing else
  EXPECT_EQ(ReadBytes(folder / "base.dat"), SampleEntryBytes());
  EXPECT_EQ(ReadBytes(folder / "file.dat"), SampleFileBytes());
  EXPECT_EQ(ReadBytes(folder / "dir.dat"), SampleDirBytes());

  // Taken between the two exports, so a refused second one that touched a single byte of the first
  // would show.
  const auto exported = Snapshot(out_);
  ExchangeResult again = ExportDisk(from_, kDiskNameUtf8, out_.string());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->kind, Kind::TargetExists);
  EXPECT_EQ(again->notice.text, "同じディスク名があるディレクトリにはセーブできません");
  EXPECT_EQ(again->notice.title, "注意");
  EXPECT_EQ(Snapshot(out_), exported);

  DiskEntry installed;
  ASSERT_EQ(ImportDisk(target_, folder.string(), {}, &installed), std::nullopt);
  DiskEntry source_entry, target_entry;
  // Each entry is read back from its own index, so the comparison covers what was stored as well
  // as what ImportDisk reported through installed.
  ASSERT_TRUE(from_.FindDiskEntry(kDiskNameUtf8, source_entry));
  ASSERT_TRUE(target_.FindDiskEntry(kDiskNameUtf8, target_entry));
  EXPECT_EQ(target_entry, source_entry);
  EXPECT_EQ(installed, source_entry);
  EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "file.dat"), SampleFileBytes());
  EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "dir.dat"), SampleDirBytes());
  EXPECT_EQ(Findings(), std::vector<std::string>{});

  // Same pattern as for the export: the repeated import has to be refused and leave the catalog
  // byte for byte as the first one made it.
  const auto imported = Snapshot(data_);
  ExchangeResult twice = ImportDisk(target_, folder.string(), {});
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->kind, Kind::NameTaken);
  EXPECT_EQ(twice->notice.text, "同じタイトル名は使えません");
  EXPECT_EQ(Snapshot(data_), imported);
}

// One fault of an exported folder: the three files as they are written
// (nullopt: the file is missing), the kind of refusal, the file it names
// and a part of the fault's text.
struct FolderCase {
  // Also the source of the test's name, so it has to stay unique after CaseName has replaced its
  // punctuation and blanks.
  const char* name;
  // Edits the three contents in place, starting from a whole sample export. Resetting an optional
  // leaves that file unwritten, which differs from an empty string, written as a file of zero
  // bytes.
  std::function<void(std::optional<std::string>& base, std::optional<std::string>& files,
                     std::optional<std::string>& dirs)>
      make;
  std::optional<Kind> kind;  // nullopt: imported
  // Both are searched for in the notice's text, so the fault may be a fragment. The imported rows
  // leave them empty, since the test returns before it reads them.
  const char* file;
  const char* fault;
};

// Gives n copies of one record, end to end.
std::string Records(std::size_t n, std::string_view one) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += one;
  return out;
}

// Record offsets are index times record size plus field offset. The sample's LastFile values 2, 2,
// 3, 4 put the third file in directory 2, so writing 1 at 2 * 330 + 322 contradicts them. DirCount
// 3 goes with 4 directory records because the root is extra. The stale record passes despite DirNo
// 9, as it lies behind the 4 that FileCount covers. The count limit is passed by one: 4 + (32767 -
// 4 + 1) = 32768 records. 2147483648 is one above the largest signed 32-bit value.
const FolderCase kFolderCases[] = {
    {"whole", [](auto&, auto&, auto&) {}, std::nullopt, "", ""},
    {"stale records after FileCount",
     [](auto&, auto& f, auto&) { *f += FileRecordBytes("OLD.TXT", 7, "", 0, "90/01/01", 9, 1); }, std::nullopt, "", ""},
    {"lines ending in LF", [](auto& b, auto&, auto&) { std::erase(*b, '\r'); }, std::nullopt, "", ""},
    {"no base.dat", [](auto& b, auto&, auto&) { b.reset(); }, Kind::NotFound, "base.dat", "ファイルが見つかりません"},
    {"no file.dat", [](auto&, auto& f, auto&) { f.reset(); }, Kind::NotFound, "file.dat", "ファイルが見つかりません"},
    {"no dir.dat", [](auto&, auto&, auto& d) { d.reset(); }, Kind::NotFound, "dir.dat", "ファイルが見つかりません"},
    {"no entry", [](auto& b, auto&, auto&) { *b = ""; }, Kind::Invalid, "base.dat", "1 件ではありません (0 件"},
    {"two entries", [](auto& b, auto&, auto&) { *b += *b; }, Kind::Invalid, "base.dat", "1 件ではありません (2 件"},
    {"an entry cut short", [](auto& b, auto&, auto&) { *b = b->substr(0, b->rfind("FD\r\n")); }, Kind::Invalid,
     "base.dat", "途中で切れています"},
    {"over 64 KiB", [](auto& b, auto&, auto&) { *b += std::string(64 * 1024, '\n'); }, Kind::Invalid, "base.dat",
     "大きすぎます"},
    {"FileCount out of range",
     [](auto& b, auto&, auto&) { *b = IndexEntryBytes(kDiskName, 3, 40000, 1, 1, "FD", "1997/05/12"); },
     Kind::Invalid, "base.dat", "FileCount が範囲内の数字ではありません"},
    {"TotalBytes out of range",
     [](auto& b, auto&, auto&) { *b = IndexEntryBytes(kDiskName, 3, 4, 2147483648LL, 1, "FD", "1997/05/12"); },
     Kind::Invalid, "base.dat", "TotalBytes が範囲内の数字ではありません"},
    {"DirCount past 2000",
     [](auto& b, auto&, auto&) { *b = IndexEntryBytes(kDiskName, 2001, 4, 1, 1, "FD", "1997/05/12"); },
     Kind::Invalid, "base.dat", "DirCount (2001)"},
    {"empty genre", [](auto& b, auto&, auto&) { *b = IndexEntryBytes(kDiskName, 3, 4, 1, 1, "", "1997/05/12"); },
     Kind::Invalid, "base.dat", "ジャンルが空です"},
    {"reserved genre",
     [](auto& b, auto&, auto&) { *b = IndexEntryBytes(kDiskName, 3, 4, 1, 1, "<<\x82\xb7\x82\xd7\x82\xc4>>", "1997/05/12"); },
     Kind::Invalid, "base.dat", "<<すべて>> は使えません"},
    {"a directory record more than DirCount + 1", [](auto&, auto&, auto& d) { *d += DirRecordBytes("X", 1, 4, 0); },
     Kind::Invalid, "dir.dat", "dir.dat のレコードが 5 件あります"},
    {"a directory record less", [](auto&, auto&, auto& d) { d->resize(3 * 156); }, Kind::Invalid, "dir.dat",
     "dir.dat のレコードが 3 件あります"},
    {"a partial directory record", [](auto&, auto&, auto& d) { *d += "xx"; }, Kind::Invalid, "dir.dat",
     "半端なレコード"},
    {"fewer file records than FileCount", [](auto&, auto& f, auto&) { f->resize(3 * 330); }, Kind::Invalid,
     "file.dat", "3 件しかありません"},
    {"a partial file record", [](auto&, auto& f, auto&) { *f += "x"; }, Kind::Invalid, "file.dat", "半端なレコード"},
    {"more than 32767 file records",
     [](auto&, auto& f, auto&) { *f += Records(32767 - 4 + 1, FileRecordBytes("X", 1, "", 0, "", 3, 0)); },
     Kind::Invalid, "file.dat", "大きすぎます"},
    {"a file record in another directory's range",
     [](auto&, auto& f, auto&) { PutInt(*f, 2 * 330 + 322, 2, 1); }, Kind::Invalid, "file.dat",
     "DirNo (1) が LastFile から決まるディレクトリ (2) と違います"},
    {"a LastFile that goes down", [](auto&, auto&, auto& d) { PutInt(*d, 2 * 156 + 152, 2, 1); }, Kind::Invalid,
     "dir.dat", "LastFile (1) が前のディレクトリの LastFile (2) より小さく"},
    {"a parent after its child", [](auto&, auto&, auto& d) { PutInt(*d, 3 * 156 + 154, 2, 3); }, Kind::Invalid,
     "dir.dat", "Parent (3)"},
};

// Joins the two catalogs of Exchange with a FolderCase parameter, so each row runs as a test of
// its own on fresh folders.
class ExportedFolder : public Exchange, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ExportedFolder, IsImportedWholeOrRefusedWithNothingWritten) {
  const FolderCase& c = GetParam();
  // Fresh copies for each row, since make changes them. They are also what an accepted import is
  // compared with further down.
  std::optional<std::string> base = SampleEntryBytes(), files = SampleFileBytes(), dirs = SampleDirBytes();
  c.make(base, files, dirs);
  // The folder is not called after the disk, so an import that succeeds must have taken the name
  // from base.dat.
  const sfs::path folder = out_ / "exported";
  sfs::create_directories(folder);
  if (base) WriteBytes(folder / "base.dat", *base);
  if (files) WriteBytes(folder / "file.dat", *files);
  if (dirs) WriteBytes(folder / "dir.dat", *dirs);

  ExchangeResult r = ImportDisk(target_, folder.string(), {});
  if (!c.kind) {
    ASSERT_EQ(r, std::nullopt) << r->notice.text;
    // Compared with the contents after make has run: stale records behind FileCount are therefore
    // expected to be copied along, not trimmed.
    EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "file.dat"), *files);
    EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "dir.dat"), *dirs);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    return;
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, *c.kind);
  // The notice has to name the file at fault as well as the fault, because a text such as
  // "半端なレコード" is used for both file.dat and dir.dat.
  EXPECT_NE(r->notice.text.find(c.file), std::string::npos) << r->notice.text;
  EXPECT_NE(r->notice.text.find(c.fault), std::string::npos) << r->notice.text;
  EXPECT_EQ(r->notice.title, "エラー");
  EXPECT_EQ(r->notice.icon, ui::MsgIcon::Exclamation);
  ExpectCatalogUntouched();
}

// GoogleTest takes only ASCII letters, digits and underscores in a parameter name and rejects
// duplicates. "no base.dat" becomes "no_base_dat".
std::string CaseName(const ::testing::TestParamInfo<FolderCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    // The cast is required: isalnum is undefined for a negative char, which a byte above 0x7F can
    // be.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// A row added to kFolderCases becomes a test without further changes here.
INSTANTIATE_TEST_SUITE_P(Faults, ExportedFolder, ::testing::ValuesIn(kFolderCases), CaseName);

TEST_F(Exchange, AFolderThatIsNotThereIsADiskNotInTheDrive) {
  ExchangeResult r = ImportDisk(target_, (out_ / "missing").string(), {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, Kind::NotReady);
  // Only the first line of the notice is compared, up to the first \r. Without a \r, find gives
  // npos and substr returns the whole text.
  EXPECT_EQ(r->notice.text.substr(0, r->notice.text.find('\r')), "ディスクがセットされてません");
  ExpectCatalogUntouched();
}

// A link, a pipe, a device or a folder in place of one of the three files
// is refused at once: a pipe with no writer or /dev/zero would otherwise
// hold the import forever.
TEST_F(Exchange, OnlyRegularFilesAreRead) {
  // The links point into this whole export, so following one would give valid contents: the
  // refusal can only come from the file being a link.
  const sfs::path real = tmp_.path() / "real";
  WriteExportedSample(real);
  struct Special {
    const char* what;
    std::function<void(const sfs::path&)> make;
  };
  const Special specials[] = {
      {"link", [&](const sfs::path& p) { sfs::create_symlink(real / p.filename(), p); }},
      {"pipe", [](const sfs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const sfs::path& p) { sfs::create_directory(p); }},
      {"device",
       [](const sfs::path& p) {
         // /dev/zero's numbers: read, it would never end. Where no device can
         // be made (not root), a pipe stands in.
         if (::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
           // An ASSERT inside a lambda returns from the lambda alone, and needs it to return void.
           // The import would still be tried after a failure here.
           ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }
       }},
  };
  for (const char* file : {"base.dat", "file.dat", "dir.dat"}) {
    for (const Special& s : specials) {
      SCOPED_TRACE(std::string(file) + " " + s.what);
      // Each pair gets a folder of its own, for instance "pipe-dir.dat", so the twelve
      // combinations do not meet each other's special files.
      const sfs::path folder = out_ / (std::string(s.what) + "-" + file);
      WriteExportedSample(folder);
      // The regular file has to go first, because a link, pipe, device or folder cannot be made
      // under a name that is in use.
      sfs::remove(folder / file);
      s.make(folder / file);
      const auto start = std::chrono::steady_clock::now();
      ExchangeResult r = ImportDisk(target_, folder.string(), {});
      // Bounds an import that waits for a while before it gives up, which the kind of refusal
      // alone would not show.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      ASSERT_TRUE(r);
      EXPECT_EQ(r->kind, Kind::Invalid);
      EXPECT_NE(r->notice.text.find(std::string(file) + ": 普通のファイルではありません"), std::string::npos)
          << r->notice.text;
      ExpectCatalogUntouched();
    }
  }
}

// The name of base.dat, or the title and genre given in their place.
struct NameCase {
  const char* name;  // base.dat's, code page 932 bytes
  // The genre comes first and the title second; nullopt keeps the value from base.dat. Titles are
  // written here as code page 932 bytes and converted in the test, while genres are passed on as
  // they stand.
  ImportOptions options;
  std::optional<std::string> refused;  // the notice's text, nullopt: imported
  // This and the genre are read only when the import succeeds. The default genre is the one in the
  // sample entry.
  const char* imported_as = "";
  const char* genre = "FD";
};

// A given title replaces the name in base.dat before that name is judged: "../x" is refused by
// itself but imported as NEW when a title comes with it, and a good name does not help a bad
// title. An empty title or genre counts as given and is refused, unlike nullopt.
const NameCase kNameCases[] = {
    {"../x", {}, ForbiddenNameNotice().text},
    {"a\\b", {}, ForbiddenNameNotice().text},
    {"TAB\tNAME", {}, "タイトルに制御文字（0x09）は入れてはいけません"},
    {"OK", {std::nullopt, "LF\nNAME"}, "タイトルに改行は入れてはいけません"},
    {"OK", {std::nullopt, "ESC\x1b"}, "タイトルに制御文字（0x1B）は入れてはいけません"},
    {"\x80NAME", {}, "タイトルにシフトJISにない文字は入れてはいけません"},  // a byte code page 932 does not hold
    {"..", {}, ForbiddenNameNotice().text},
    {"x", {}, std::nullopt, "x"},
    {"../x", {std::nullopt, "\x82\x6d\x82\x64\x82\x76"}, std::nullopt, "NEW"},  // ＮＥＷ
    {"OK", {std::nullopt, "a/b"}, ForbiddenNameNotice().text},
    {"OK", {std::nullopt, ""}, "ジャンル名もしくはディスクタイトルが入力されてません"},
    {"OK", {"", std::nullopt}, "ジャンル名もしくはディスクタイトルが入力されてません"},
    {"OK", {"<<すべて>>", std::nullopt}, "ジャンル名に　<<すべて>>　は入れてはいけません"},
    {"OK", {"CD-ROM", std::nullopt}, std::nullopt, "OK", "CD-ROM"},
};

TEST_F(Exchange, ANameANewDiskCannotTakeIsRefused) {
  std::vector<NameCase> cases(std::begin(kNameCases), std::end(kNameCases));
  // One byte over the limit. The string has to outlive the loop, since NameCase keeps only a
  // pointer to its characters.
  const std::string too_long(kMaxDiskNameBytes + 1, 'L');
  cases.push_back({too_long.c_str(), {}, IncomingDiskNameNotice(too_long)->text});
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Accepted rows leave a disk behind, so the catalog is rebuilt for every row. Otherwise a
    // later name could be refused as taken, or the untouched check would fail.
    sfs::remove_all(data_);
    WriteBytes(data_ / "filebase.dat", "");
    const sfs::path folder = out_ / "named";
    WriteExportedSample(folder, c.name);
    ImportOptions options = c.options;
    // Done on a copy, because c is const. The bytes 82 6D 82 64 82 76 become ＮＥＷ in UTF-8, and the
    // import then stores NEW.
    if (options.title) options.title = text::Utf8FromCp932(*options.title);
    DiskEntry installed;
    ExchangeResult r = ImportDisk(target_, folder.string(), options, &installed);
    if (c.refused) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->kind, Kind::BadName);
      EXPECT_EQ(r->notice.text, *c.refused);
      ExpectCatalogUntouched();
      // "../x" joined to the data directory would land here, outside the tree that
      // ExpectCatalogUntouched looks at.
      EXPECT_FALSE(sfs::exists(tmp_.path() / "x"));
      continue;
    }
    ASSERT_EQ(r, std::nullopt) << r->notice.text;
    // The name is reported in the form in which it was stored, so the full-width title shows up as
    // NEW.
    EXPECT_EQ(installed.Name, c.imported_as);
    EXPECT_EQ(installed.Genre, c.genre);
    EXPECT_TRUE(sfs::is_regular_file(data_ / c.imported_as / "file.dat"));
  }
}

// The index is empty here, so the refusal has to come from the folder alone. Installing over it
// would mix the disk with whatever the folder holds, which is why it must also stay empty.
TEST_F(Exchange, ANameThatAFolderHoldsIsTakenToo) {
  WriteExportedSample(out_ / "e", "TAKEN");
  sfs::create_directories(data_ / "TAKEN");
  ExchangeResult r = ImportDisk(target_, (out_ / "e").string(), {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, Kind::NameTaken);
  EXPECT_TRUE(sfs::is_empty(data_ / "TAKEN"));
  EXPECT_EQ(ReadBytes(data_ / "filebase.dat"), "");
}

TEST_F(Exchange, TheExportRefusesWhatTheImportWouldAndDiskFolders) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string disk;
    sfs::path dir;
    Kind kind;
    const char* fault;
  };
  // Captured by reference in the cases below. It remains valid when source_ is removed and
  // rewritten, being only a path.
  const sfs::path disk_folder = source_ / kDiskNameUtf8;
  const Case cases[] = {
      {"into the disk's own folder", [] {}, kDiskNameUtf8, disk_folder, Kind::Failed, "の中には書き出せません"},
      {"into a folder below another disk",
       [&] { sfs::create_directories(source_ / "EMPTY" / "sub"); }, kDiskNameUtf8, source_ / "EMPTY" / "sub",
       Kind::Failed, "の中には書き出せません"},
      {"into a directory that is not there", [] {}, kDiskNameUtf8, out_ / "missing", Kind::NotReady,
       "ディスクがセットされてません"},
      {"a disk the index does not have", [] {}, "NONE", out_, Kind::Failed, "NONE"},
      {"a disk whose dir.dat is cut",
       [&] { WriteBytes(disk_folder / "dir.dat", SampleDirBytes().substr(0, 400)); }, kDiskNameUtf8, out_,
       Kind::Invalid, "半端なレコード"},
      {"a disk without its folder", [&] { sfs::remove_all(source_ / "EMPTY"); }, "EMPTY", out_, Kind::NotFound,
       "ファイルが見つかりません"},
  };
  // The source is rebuilt before each row and the row's own change is applied on top. The row with
  // dir.dat cut to 400 bytes keeps 2 * 156 = 312 bytes of whole records and 88 of a third, hence
  // the partial record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sfs::remove_all(source_);
    WriteSampleDisk(source_);
    c.before();
    // Taken after before(), so the row's own changes do not count as a difference. It spans
    // source, data and out together, and since Snapshot skips the lock file only at the top of the
    // folder it is given, a new one inside source would show here.
    const auto before = Snapshot(tmp_.path());
    ExchangeResult r = ExportDisk(from_, c.disk, c.dir.string());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_NE(r->notice.text.find(c.fault), std::string::npos) << r->notice.text;
    EXPECT_EQ(Snapshot(tmp_.path()), before);
  }
}

// Every step of the export fails in turn: the directory gets the whole
// folder or stays as it was.
TEST_F(Exchange, AnExportThatFailsAtAnyStepLeavesTheDirectoryAsItWas) {
  // Step numbers are tried from 0 upwards without knowing how many there are. The first n for
  // which no fault fires lies past the last step, and that export has to succeed and end the loop.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    sfs::remove_all(out_);
    sfs::create_directories(out_);
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail});
    ExchangeResult r = ExportDisk(from_, kDiskNameUtf8, out_.string());
    // Read before the plan is cleared, and the plan is cleared before any ASSERT can leave the
    // test, so that it does not stay set for later calls.
    const bool fired = ops::FaultFired();
    ops::ClearFaultPlan();
    if (!fired) {
      ASSERT_EQ(r, std::nullopt);
      EXPECT_EQ(Snapshot(out_).size(), 4u);
      break;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Kind::Failed);
    EXPECT_EQ(r->notice.title, "エラー");
    EXPECT_TRUE(sfs::is_empty(out_));
    // Stops the loop if the fault keeps firing, for instance because the export repeats a step
    // without end.
    ASSERT_LT(n, 50);
  }
}

// The names in `dir`.
std::vector<std::string> NamesIn(const sfs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The order of a directory iterator is unspecified, so the names are sorted to allow comparing
  // whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// With a start position of 0, rfind can match only at the beginning, which makes this a prefix
// test.
bool IsExportTemp(const std::string& name) { return name.rfind(".vu-export-", 0) == 0; }

// The export ended after each step: once the next export to that folder
// has run, it holds the one whole disk folder and nothing else.
TEST_F(Exchange, AnExportKilledAtAnyStepLeavesNothingOnceTheNextHasRun) {
  // Gathered over the whole loop: a single kill that leaves a temporary folder is enough to show
  // that the cleanup had something to do.
  bool left_temp = false;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    sfs::remove_all(out_);
    sfs::create_directories(out_);
    // An ExchangeResult holds a refusal, so none is success.
    const int code = ExitCodeKilledAt(n, [&] { return !ExportDisk(from_, kDiskNameUtf8, out_.string()); });
    ASSERT_NE(code, -1);
    // Any other code means the export ran to its end, and then 0 is expected from the lambda's
    // true.
    const bool killed = code == ops::kFaultExitCode;
    if (!killed) {
      EXPECT_EQ(code, 0);
    }
    // Has to look before the next export runs, since that one is expected to clear the leftovers
    // away.
    for (const auto& name : NamesIn(out_)) left_temp = left_temp || IsExportTemp(name);

    // Two outcomes are right. Killed before the folder had its final name, the export is done now;
    // killed after, it is refused as TargetExists. The checks below hold for both.
    ExchangeResult again = ExportDisk(from_, kDiskNameUtf8, out_.string());
    if (again) {
      EXPECT_EQ(again->kind, Kind::TargetExists);
    }
    EXPECT_EQ(NamesIn(out_), std::vector<std::string>{kDiskNameUtf8});
    EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "base.dat"), SampleEntryBytes());
    EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "file.dat"), SampleFileBytes());
    EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "dir.dat"), SampleDirBytes());
    if (!killed) break;
    ASSERT_LT(n, 50);
  }
  EXPECT_TRUE(left_temp) << "no step left a temporary folder, so the loop proves nothing";
}

// Only the temporary folder of an export that is gone is removed: not one
// its writer still holds, not one holding anything an export does not
// write, not a name of another kind.
TEST_F(Exchange, OnlyTheTemporaryFoldersOfGoneExportsAreRemoved) {
  // A pid that was and is no more.
  pid_t gone = fork();
  // _exit skips the exit handlers and stream flushing that the child has inherited from the test
  // process.
  if (gone == 0) _exit(0);
  // Reaping the child matters: until then it stays a zombie and its pid still belongs to a
  // process.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = ".vu-export-" + std::to_string(gone) + "-0";
  WriteBytes(out_ / dead / "base.dat", SampleEntryBytes());
  WriteBytes(out_ / dead / "file.dat", SampleFileBytes());
  // The same dead pid, so only the unexpected notes.txt in it can save this folder from removal.
  const std::string foreign = ".vu-export-" + std::to_string(gone) + "-1";
  WriteBytes(out_ / foreign / "notes.txt", "mine");
  WriteBytes(out_ / ".vu-export-notanumber" / "file.dat", "");

  // A writer at work: a child that holds its folder until told to go.
  int to_child[2], from_child[2];
  // One pipe tells the child to go, the other reports that its lock is held.
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  // fork returns 0 in the child, which therefore asks for its own pid. Both sides arrive at the
  // same folder name without passing it along.
  const std::string held = ".vu-export-" + std::to_string(writer == 0 ? getpid() : writer) + "-0";
  if (writer == 0) {
    sfs::create_directory(out_ / held);
    // Opened after the fork, so the child alone holds this descriptor and the lock ends with the
    // child.
    int fd = ::open((out_ / held).c_str(), O_RDONLY | O_DIRECTORY);
    char c = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!::write(from_child[1], &c, 1);
    (void)!::read(to_child[0], &c, 1);
    // Reached once the parent has written its byte. Closing the parent's end would not do, because
    // the child has a copy of the write end as well.
    _exit(0);
  }
  char ready = 0;
  // Blocks until the child has tried for its lock, so the cleanup below cannot run before the
  // folder is held.
  ASSERT_EQ(::read(from_child[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');

  EXPECT_EQ(RemoveDeadExports(out_.string()), std::vector<std::string>{dead});
  std::vector<std::string> stay{".vu-export-notanumber", foreign, held};
  // The place of the held folder depends on the pids, so the expected names are sorted the way
  // NamesIn sorts.
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(NamesIn(out_), stay);
  EXPECT_EQ(ReadBytes(out_ / foreign / "notes.txt"), "mine");

  // Its writer gone, the held one goes too.
  ASSERT_EQ(::write(to_child[1], "x", 1), 1);
  // Waiting for the child makes sure that both its lock and its pid are gone before the cleanup is
  // called again.
  ASSERT_EQ(waitpid(writer, nullptr, 0), writer);
  EXPECT_EQ(RemoveDeadExports(out_.string()), std::vector<std::string>{held});
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
}

// The import killed after each step, then run again: one entry and a whole
// folder, and a clean check.
TEST_F(Exchange, AnImportKilledAtAnyStepAndRunAgainEndsWithOneWholeDisk) {
  // Lies outside data_, so the same export can be imported again after every reset of the catalog.
  const sfs::path folder = out_ / "e";
  WriteExportedSample(folder);
  // Record on which side of the decisive step a kill fell: before it the repeated import succeeds,
  // after it the disk is already there and the name is taken.
  bool killed_before = false, killed_after = false;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    sfs::remove_all(data_);
    WriteBytes(data_ / "filebase.dat", "");
    const int code = ExitCodeKilledAt(n, [&] { return !ImportDisk(target_, folder.string(), {}); });
    ASSERT_NE(code, -1);
    const bool killed = code == ops::kFaultExitCode;
    if (!killed) {
      EXPECT_EQ(code, 0);
    }

    // Both repeats the import and clears up after the killed one; the catalog is examined only
    // after this call, so what the kill itself leaves behind is not judged.
    ExchangeResult again = ImportDisk(target_, folder.string(), {});
    // The conditional picks the variable to set: a refusal means the disk was already installed,
    // no refusal that it was not.
    if (killed) (again ? killed_after : killed_before) = true;
    if (again) {
      EXPECT_EQ(again->kind, Kind::NameTaken);
    }
    std::vector<DiskEntry> entries;
    ASSERT_TRUE(target_.ReadDiskEntries(entries));
    // Exactly one entry: a repeat after a late kill must not add the disk a second time, and one
    // after an early kill must not leave it out.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "file.dat"), SampleFileBytes());
    EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "dir.dat"), SampleDirBytes());
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    if (!killed) break;
    ASSERT_LT(n, 100);
  }
  // Both sides have to occur, or the loop would not have crossed the step at which the disk
  // becomes part of the catalog.
  EXPECT_TRUE(killed_before);
  EXPECT_TRUE(killed_after);
}

}  // namespace
}  // namespace vu::catalog
