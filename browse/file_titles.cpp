/*
 * Stores a new title for one file of a catalogued disk, by one of two routes. A title that fits
 * its field on a disk that is not wide is patched into the record's bytes; the rest go to
 * SetWholeTitle, which tries a single wide edit first and otherwise commits the whole disk. Both
 * routes find the record by directory and name in the opened DiskForEdit, write nothing when the
 * title is already there, and fill the TitleEdit on success.
 */
#include "browse/file_titles.h"

#include "catalog/catalog_changes.h"
#include "catalog/disk_layout.h"
#include "catalog/file_records.h"
#include "catalog/records.h"
#include "catalog/wide_edit.h"

#include <cstring>

namespace vu::browse {

using catalog::Status;

namespace {

// Title (160 bytes) and TitleLen (2 bytes) of a FileRecord, side by side.
constexpr std::size_t kTitleAt = 152;
constexpr std::size_t kTitleBytes = catalog::kTitleField + 2;

}  // namespace

namespace {

// A title on a wide disk, or one the record files cannot keep whole (which
// makes the disk wide): the whole disk is written again.
Status SetWholeTitle(const catalog::CatalogStore& store, catalog::DiskForEdit& d, int dir_no, std::string_view name,
                     std::string_view title, TitleEdit& out) {
  // The cheaper route for a disk that is already wide. If the name is not found here, or the
  // commit leaves done false, control falls through to the full rewrite below.
  if (d.wide) {
    int first = 0, last = 0;
    if (Status s = catalog::WideRange(d, dir_no, first, last); !s) return s;
    // Record numbers start at 1, so 0 can stand for no match.
    if (const int i = catalog::WideFind(d, first, last, name)) {
      bool done = d.wide->view.FileTitle(i) == title;
      if (!done) {
        const catalog::WideRecordEdit edit{catalog::WideRecordEdit::Kind::Title, i, dir_no, std::string(title)};
        if (Status s = catalog::CommitWideEdit(store, d, edit, done); !s) return s;
      }
      if (done) {
        out.Title = std::string(title);
        out.Record = i;
        return Status::Ok();
      }
    }
  }
  catalog::WideDisk w;
  int first = 0, last = 0;
  if (Status s = catalog::WholeDiskRange(d, dir_no, w, first, last); !s) return s;
  for (int i = first; i <= last; ++i) {
    // Record i is element i - 1: record 5 is files[4].
    catalog::FileRecord& f = w.files[static_cast<std::size_t>(i) - 1];
    if (f.Name != name) continue;
    if (f.Title != title) {
      f.Title = std::string(title);
      if (Status s = catalog::CommitWholeDisk(store, d, w); !s) return s;
    }
    out.Title = std::string(title);
    out.Record = i;
    return Status::Ok();
  }
  return Status::Fail(catalog::StoreError::NotFound, d.entry.Name + ": このディレクトリに「" + std::string(name) + "」はありません");
}

}  // namespace

// Refuses a bad title before the disk is opened. The other overload checks again because it can
// also be called directly.
Status SetTitle(const catalog::CatalogStore& store, std::string_view disk, int dir_no, std::string_view name,
                std::string_view title, TitleEdit& out) {
  if (Status s = catalog::CheckRecordText(title, /*is_name=*/false); !s) return s;
  catalog::DiskForEdit d;
  if (Status s = catalog::OpenDiskForEdit(store, disk, d); !s) return s;
  return SetTitle(store, d, dir_no, name, title, out);
}

Status SetTitle(const catalog::CatalogStore& store, catalog::DiskForEdit& d, int dir_no, std::string_view name,
                std::string_view title, TitleEdit& out) {
  if (Status s = catalog::CheckRecordText(title, /*is_name=*/false); !s) return s;
  // The size test counts the title's bytes as passed in, before encoding: 60 characters of three
  // bytes each make 180, more than the 160 of the field, and take the whole-disk route.
  if (d.wide || !catalog::FieldKeeps(title, catalog::kTitleField) || title.size() > catalog::kTitleField) {
    return SetWholeTitle(store, d, dir_no, name, title, out);
  }
  // The two fields exactly as the record encoder writes them.
  catalog::FileRecord fields = catalog::MakeFileRecord("", "", 0, 0, std::string(title));
  // Encodes a throwaway record with an empty name and date; only its title bytes are copied out
  // below.
  char encoded[catalog::kFileRecordSize];
  if (Status s = catalog::EncodeFileRecord(fields, encoded); !s) {
    return Status::Fail(catalog::StoreError::BadName, "タイトルが長すぎます");
  }
  const std::string& disk = d.entry.Name;
  int first = 0, last = 0, record = 0;
  if (Status s = d.Range(dir_no, first, last); !s) return s;
  if (Status s = d.Find(first, last, name, record); !s) return s;

  // Record 1 starts at offset 0, so record 3 starts two record sizes in.
  const std::size_t at = static_cast<std::size_t>(record - 1) * catalog::kFileRecordSize;
  char rec[catalog::kFileRecordSize];
  std::memcpy(rec, d.files.data() + at, sizeof rec);
  // Saved before the copy is overwritten, because the commit takes the old bytes along with the
  // new.
  const std::string original(rec + kTitleAt, kTitleBytes);
  std::memcpy(rec + kTitleAt, encoded + kTitleAt, kTitleBytes);
  catalog::FileRecord stored;
  // Decodes the patched copy before anything is written, so a record that does not decode stops
  // the edit, and the caller gets the title as it will be read back.
  if (Status s = catalog::DecodeFileRecord(rec, stored); !s) return s;
  const std::string_view patch(rec + kTitleAt, kTitleBytes);
  // Only the two fields change, in place, through the journal: the rest of
  // file.dat and the index stay as they are.
  if (patch != original) {
    if (Status s = catalog::PatchFileRecordsLocked(store, disk, at + kTitleAt, original, patch); !s) return s;
  }
  out.Title = std::move(stored.Title);
  out.Record = record;
  return Status::Ok();
}

}  // namespace vu::browse
