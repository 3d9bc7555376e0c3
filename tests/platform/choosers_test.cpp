// The save-file and font choosers: answered by a recorder without a dialog,
// and the real dialogs driven on the offscreen platform.
#include "platform/ui/choosers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QAbstractProxyModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "tests/catalog/catalog_fixture.h"
#include "tests/qt_wait.h"

namespace vu::ui {
namespace {

// Description and pattern alternate, split by bars and closed by a bar, so this string holds two
// entries.
const char* kFilter = "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|";

// Runs `answer` on the modal dialog of type T once it is open.
template <class T>
void WhenOpen(std::function<void(T&)> answer) {
  // Call this before the chooser: the chooser blocks in its own event loop, and this timer fires
  // inside that loop. The timer has no parent and frees itself once the dialog is found.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    // No modal window yet, or one of another type, gives null here, and the next tick tries again.
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) return;
    // Stopped before the answer runs, because an answer that waits spins the event loop and a live
    // timer would then answer a second time. deleteLater is needed since the timer is still
    // emitting its signal.
    poll->stop();
    poll->deleteLater();
    answer(*d);
  });
  poll->start();
}

// Types `name` into the chooser's name box and presses OK, as a user does.
// selectFile would leave the box alone while it has the focus, and the
// list's own selection is lost when a filter change reads the folder again.
// A dialog that stays open is cancelled, so a failing test never hangs.
void TypeAndAccept(QFileDialog& d, const QString& name) {
  // The object name belongs to Qt's own dialog widget; a native dialog would have no such child.
  auto* box = d.findChild<QLineEdit*>("fileNameEdit");
  EXPECT_NE(box, nullptr);
  if (box) box->setText(name);
  // accept is virtual, so the call through the base class still runs QFileDialog's checks of the
  // typed name.
  static_cast<QDialog&>(d).accept();  // QFileDialog's own accept is protected
  if (d.isVisible()) d.reject();
}

TEST(ChooserRecorder, AnswersInOrderRecordsEachCallAndCancelsWhenEmpty) {
  ChooserRecorder outer;
  {
    // While it lives, the inner recorder takes the calls in place of the outer one.
    ChooserRecorder rec;
    rec.AnswerSaveFile("/tmp/LIST");
    QFont f("Sans", 12);
    f.setBold(true);
    rec.AnswerFont(FontChoice{f, QColor(Qt::red)});
    EXPECT_EQ(ChooseSaveFile(nullptr, {"保存", kFilter, "/tmp"}), "/tmp/LIST");
    // The single queued answer is used up, so this call counts as cancelled and gives an empty
    // name.
    EXPECT_EQ(ChooseSaveFile(nullptr, {"", "", ""}), "");
    std::optional<FontChoice> got = ChooseFont(nullptr, {QFont("Serif", 9), QColor(Qt::black)});
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->font.bold());
    EXPECT_EQ(got->color, QColor(Qt::red));
    // No font answer is left either; a cancelled font choice is an empty optional, not a default
    // font.
    EXPECT_FALSE(ChooseFont(nullptr, {QFont("Serif", 10), std::nullopt}));

    // Cancelled calls are recorded as well as answered ones, in call order.
    ASSERT_EQ(rec.save_requests().size(), 2u);
    EXPECT_EQ(rec.save_requests()[0].title, "保存");
    EXPECT_EQ(rec.save_requests()[0].filter, kFilter);
    EXPECT_EQ(rec.save_requests()[0].directory, "/tmp");
    ASSERT_EQ(rec.font_requests().size(), 2u);
    EXPECT_EQ(rec.font_requests()[0].font.family(), "Serif");
    EXPECT_EQ(rec.font_requests()[0].color, QColor(Qt::black));
    // A request without a colour stays without one and isn't filled in with black.
    EXPECT_FALSE(rec.font_requests()[1].color);
  }
  // The inner recorder gone, the outer one answers again.
  EXPECT_EQ(ChooseSaveFile(nullptr, {"x", kFilter, ""}), "");
  // Only the call made after the inner scope counts here; the ones inside were not passed on to
  // the outer recorder.
  EXPECT_EQ(outer.save_requests().size(), 1u);
}

TEST(ChooseSaveFile, OpensASaveChooserWithTheFiltersAndGivesTheNameAsTyped) {
  catalog::fixture::TempDir dir;
  WhenOpen<QFileDialog>([&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), "名前を付けて保存");
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    // Only the descriptions reach the dialog's filter list; the patterns after the bars don't
    // show.
    EXPECT_EQ(d.nameFilters(), (QStringList{"テキスト(*.TXT)", "ALL FILE(*.*)"}));
    EXPECT_EQ(d.selectedNameFilter(), "テキスト(*.TXT)");
    EXPECT_EQ(d.directory().absolutePath(), QString::fromStdString(dir.str()));
    TypeAndAccept(d, "LIST");
  });
  // The name comes back without an extension although the *.TXT entry is selected: "LIST" stays
  // "LIST" and doesn't become "LIST.TXT".
  EXPECT_EQ(ChooseSaveFile(nullptr, {"名前を付けて保存", kFilter, dir.str()}), dir.str() + "/LIST");

  WhenOpen<QFileDialog>([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(ChooseSaveFile(nullptr, {"", kFilter, dir.str()}), "");
}

// The edge rows matter most: "txt" has no dot and so fails "*.txt", a blank after the semicolon is
// ignored, "*.*" takes "noext" although it has no dot, and an empty pattern list matches nothing.
TEST(OpenFilterMatches, IgnoresCaseAndTakesStarDotStarForEveryFile) {
  struct Case {
    const char* patterns;
    const char* name;
    bool shown;
  } cases[] = {
      {"*.txt;*.log;*.NIF", "A.TXT", true}, {"*.txt;*.log;*.NIF", "b.Log", true},
      {"*.txt;*.log;*.NIF", "c.nif", true}, {"*.txt;*.log;*.NIF", "d.dat", false},
      {"*.txt;*.log;*.NIF", "txt", false},  {"*.txt; *.log", "e.LOG", true},
      {"*.*", "noext", true},               {"*.*", "a.b", true},
      {"*.LZH", "ａ.lzh", true},            {"", "a.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenFilterMatches(c.patterns, c.name), c.shown) << c.patterns << " " << c.name;
  }
}

// The open chooser over a folder of log files: its two entries and what
// each lists.
void CheckOpenChooser(QFileDialog& d, const std::string& dir) {
  EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
  // The combo is read directly, since the texts the user sees there are what this check is about.
  auto* types = d.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), 2);
  // The doubled bracket is part of the description passed in, and it must show unchanged.
  EXPECT_EQ(types->itemText(0), "ログファイル(*.TXT *.LOG *.NIF))");
  EXPECT_EQ(types->itemText(1), "すべてのファイル (*.*)");
  // The dialog's view shows the proxy's rows, so counting the file system model's own rows would
  // include files that the filter hides.
  auto* proxy = d.proxyModel();
  ASSERT_NE(proxy, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  auto listed = [&] {
    // The root index is mapped anew on each call, because the rows change while the folder is read
    // and when the filter is switched.
    QModelIndex root = proxy->mapFromSource(files->index(QString::fromStdString(dir)));
    QStringList names;
    for (int r = 0; r < proxy->rowCount(root); ++r) names << proxy->index(r, 0, root).data().toString();
    // Sorted, so the comparison doesn't depend on the view's order.
    names.sort();
    return names;
  };
  const QStringList logs{"A.TXT", "b.log", "c.Nif", "sub"};
  // QFileSystemModel reads folders in the background, so the rows arrive late and have to be
  // waited for. The folder "sub" is listed although no pattern matches it: filters apply to files
  // only.
  EXPECT_TRUE(vu::testing::WaitUntil([&] { return listed() == logs; })) << listed().join(",").toStdString();
  // Switching to the second entry must bring back d.dat and noext, which the first one hid.
  d.selectNameFilter(d.nameFilters()[1]);
  const QStringList all{"A.TXT", "b.log", "c.Nif", "d.dat", "noext", "sub"};
  EXPECT_TRUE(vu::testing::WaitUntil([&] { return listed() == all; })) << listed().join(",").toStdString();
}

TEST(ChooseOpenFile, ShowsTheDescriptionsAndListsWhatTheChosenEntryMatches) {
  catalog::fixture::TempDir dir;
  // The first three names differ in case from their patterns, and the last two match none of the
  // log patterns.
  for (const char* f : {"A.TXT", "b.log", "c.Nif", "d.dat", "noext"}) {
    catalog::fixture::WriteBytes(dir.path() / f, "x");
  }
  std::filesystem::create_directories(dir.path() / "sub");
  const std::string filter = "ログファイル(*.TXT *.LOG *.NIF))|*.txt;*.log;*.NIF|すべてのファイル (*.*)|*.*|";
  WhenOpen<QFileDialog>([&](QFileDialog& d) {
    CheckOpenChooser(d, dir.str());
    TypeAndAccept(d, "noext");  // after a failed check too: the dialog closes either way
  });
  EXPECT_EQ(ChooseOpenFile(nullptr, {"", filter, dir.str(), ""}), dir.str() + "/noext");

  WhenOpen<QFileDialog>([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(ChooseOpenFile(nullptr, {"", filter, dir.str(), ""}), "");

  // From here on no dialog opens: the recorder answers open requests too, first with the queued
  // name and then with a cancel.
  ChooserRecorder rec;
  rec.AnswerOpenFile("/tmp/nifty.log");
  EXPECT_EQ(ChooseOpenFile(nullptr, {"", filter, "", ""}), "/tmp/nifty.log");
  EXPECT_EQ(ChooseOpenFile(nullptr, {"", filter, "", ""}), "");
  ASSERT_EQ(rec.open_requests().size(), 2u);
  EXPECT_EQ(rec.open_requests()[0].filter, filter);
}

// Two installed families, so a choice can differ from the preset.
QStringList TwoFamilies() {
  QStringList f = QFontDatabase::families();
  // An empty list makes the callers' size check fail with a clear message before they index into
  // it.
  return f.size() >= 2 ? QStringList{f[0], f[1]} : QStringList{};
}

TEST(ChooseFont, PresetsFontAndColourAndGivesTheChoice) {
  QStringList families = TwoFamilies();
  ASSERT_EQ(families.size(), 2) << "the tests need two installed font families";
  QFont preset(families[0], 9);
  WhenOpen<QFontDialog>([&](QFontDialog& d) {
    EXPECT_EQ(d.currentFont().family(), families[0]);
    EXPECT_EQ(d.currentFont().pointSize(), 9);
    auto* colors = d.findChild<QComboBox*>("colorCombo");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->count(), 16);
    // Each row carries its colour as item data, so the preset is found by value and the text is
    // only its label.
    EXPECT_EQ(colors->currentData().value<QColor>(), QColor(0x000080));
    EXPECT_EQ(colors->currentText(), "濃紺");
    QFont chosen(families[1], 14);
    chosen.setBold(true);
    chosen.setItalic(true);
    d.setCurrentFont(chosen);
    // The sample line shows the colour chosen.
    auto sample_colors = [&d] {
      std::vector<QColor> out;
      // The sample is looked up as a line edit inside a group box. Comparing the whole vector with
      // one colour also proves that just one such field exists.
      for (auto* box : d.findChildren<QGroupBox*>()) {
        for (auto* e : box->findChildren<QLineEdit*>()) out.push_back(e->palette().color(QPalette::Text));
      }
      return out;
    };
    EXPECT_EQ(sample_colors(), std::vector<QColor>{QColor(0x000080)});
    // Changing the combo must recolour the sample at once, before the dialog is accepted.
    colors->setCurrentIndex(colors->findText("赤"));
    EXPECT_EQ(sample_colors(), std::vector<QColor>{QColor(0xFF0000)});
    d.accept();
  });
  std::optional<FontChoice> got = ChooseFont(nullptr, {preset, QColor(0x000080)});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->font.family(), families[1]);
  EXPECT_EQ(got->font.pointSize(), 14);
  EXPECT_TRUE(got->font.bold());
  EXPECT_TRUE(got->font.italic());
  EXPECT_EQ(got->color, QColor(0xFF0000));
}

TEST(ChooseFont, KeepsACustomColourOffersNoneWithoutOneAndCancels) {
  QStringList families = TwoFamilies();
  ASSERT_EQ(families.size(), 2);
  QFont preset(families[0], 10);
  WhenOpen<QFontDialog>([](QFontDialog& d) {
    auto* colors = d.findChild<QComboBox*>("colorCombo");
    ASSERT_NE(colors, nullptr);
    // One row more than the usual 16: the preset 0x123456 isn't among the fixed colours, so it
    // gets a row of its own.
    EXPECT_EQ(colors->count(), 17);
    EXPECT_EQ(colors->currentText(), "カスタム");
    d.accept();
  });
  std::optional<FontChoice> got = ChooseFont(nullptr, {preset, QColor(0x123456)});
  ASSERT_TRUE(got);
  // Accepting untouched gives back the exact value, not the nearest fixed colour.
  EXPECT_EQ(got->color, QColor(0x123456));
  EXPECT_EQ(got->font.family(), families[0]);

  WhenOpen<QFontDialog>([](QFontDialog& d) {
    // Without a colour in the request the dialog gets no colour list, and the result carries no
    // colour either.
    EXPECT_EQ(d.findChild<QComboBox*>("colorCombo"), nullptr);
    d.accept();
  });
  got = ChooseFont(nullptr, {preset, std::nullopt});
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->color);

  WhenOpen<QFontDialog>([](QFontDialog& d) { d.reject(); });
  EXPECT_FALSE(ChooseFont(nullptr, {preset, QColor(Qt::black)}));
}

// A face that is not installed is drawn with a substitute: the chooser opens
// on the substitute, and OK unchanged gives back the name the control had.
TEST(ChooseFont, OpensOnTheDrawnFaceAndKeepsTheStoredNameWhenUnchanged) {
  // A name far longer than a real family name, to show that the stored text survives the round
  // trip uncut.
  const std::string kLong(10000, 'X');
  for (const std::string& stored : {std::string("ＭＳ Ｐゴシック"), std::string("No Such Face 7"), std::string(), kLong}) {
    // Cut to 20 bytes so that a failure with the long name stays readable.
    SCOPED_TRACE(stored.substr(0, 20));
    QFont preset(QString::fromStdString(stored));
    preset.setPointSizeF(9);
    // QFont keeps the family that was asked for, while QFontInfo names the one really used for
    // drawing.
    const QString drawn = QFontInfo(preset).family();
    ASSERT_FALSE(drawn.isEmpty());
    QString opened_on;
    // Start values that the checks below reject, so a callback that never ran can't pass
    // unnoticed.
    bool opened_bold = true, opened_italic = true;
    int opened_size = 0;
    WhenOpen<QFontDialog>([&](QFontDialog& d) {
      opened_on = d.currentFont().family();
      opened_size = d.currentFont().pointSize();
      opened_bold = d.currentFont().bold();
      opened_italic = d.currentFont().italic();
      d.accept();
    });
    std::optional<FontChoice> got = ChooseFont(nullptr, {preset, std::nullopt});
    EXPECT_EQ(opened_on, drawn);
    EXPECT_EQ(opened_size, 9);
    EXPECT_FALSE(opened_bold);
    EXPECT_FALSE(opened_italic);
    ASSERT_TRUE(got);
    // The dialog opened on the substitute, yet the stored name comes back. Otherwise pressing OK
    // would silently replace a font that is merely missing on this machine.
    EXPECT_EQ(got->font.family().toStdString(), stored);
    EXPECT_EQ(got->font.pointSize(), 9);
    EXPECT_FALSE(got->font.bold());
    EXPECT_FALSE(got->font.italic());
  }
}

}  // namespace
}  // namespace vu::ui
