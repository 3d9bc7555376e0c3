#include "platform/ui/choosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QFileSystemModel>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "platform/text/like.h"
#include "platform/text/upper.h"
#include "platform/ui/taskbar.h"

namespace vu::ui {
namespace {

ChooserRecorder*& Recorder() {
  static ChooserRecorder* recorder = nullptr;
  return recorder;
}

// A file chooser answered by the recorder: the request is kept, the next
// answer given ("" for cancel once there is none).
template <class Request>
std::string Recorded(std::vector<Request>& requests, std::deque<std::string>& answers, const Request& request) {
  requests.push_back(request);
  if (answers.empty()) return {};
  std::string a = std::move(answers.front());
  answers.pop_front();
  return a;
}

// "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|" in Qt's form, one entry a pair:
// the description, with the patterns in brackets unless it shows them.
QStringList QtFilters(const std::string& filter) {
  QStringList parts = QString::fromUtf8(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    if (!text.endsWith("(" + patterns + ")")) text += " (" + patterns + ")";
    out << text;
  }
  return out;
}

// The patterns of one filter entry, for the open chooser's own matching.
class OpenFilterProxy : public QSortFilterProxyModel {
 public:
  explicit OpenFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

  void SetPatterns(const std::string& patterns) {
    patterns_ = patterns;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!model) return true;
    QModelIndex i = model->index(row, 0, parent);
    return model->isDir(i) || OpenFilterMatches(patterns_, model->fileName(i).toStdString());
  }

 private:
  std::string patterns_ = "*";
};

struct NamedColor {
  const char* name;
  QRgb rgb;
};

constexpr NamedColor kColors[] = {
    {"黒", 0x000000},     {"栗色", 0x800000}, {"緑", 0x008000}, {"オリーブ", 0x808000},
    {"濃紺", 0x000080},   {"紫", 0x800080},   {"青緑", 0x008080}, {"灰色", 0x808080},
    {"銀色", 0xC0C0C0},   {"赤", 0xFF0000},   {"黄緑", 0x00FF00}, {"黄", 0xFFFF00},
    {"青", 0x0000FF},     {"赤紫", 0xFF00FF}, {"水色", 0x00FFFF}, {"白", 0xFFFFFF},
};

QIcon Swatch(const QColor& c) {
  QPixmap p(16, 12);
  p.fill(c);
  QPainter(&p).drawRect(0, 0, 15, 11);
  return QIcon(p);
}

// The colour row under the chooser's effects, as the platform's chooser
// offers it: the basic colours, and the preset when it is none of them.
QComboBox* AddColorRow(QFontDialog& dialog, const QColor& preset) {
  auto* combo = new QComboBox;
  combo->setObjectName("colorCombo");
  for (const auto& c : kColors) combo->addItem(Swatch(QColor(c.rgb)), QString::fromUtf8(c.name), QColor(c.rgb));
  int at = combo->findData(preset);
  if (at < 0) {
    combo->addItem(Swatch(preset), QString::fromUtf8("カスタム"), preset);
    at = combo->count() - 1;
  }
  combo->setCurrentIndex(at);
  auto* label = new QLabel(QString::fromUtf8("色(&C):"));
  label->setBuddy(combo);

  QGroupBox* effects = nullptr;
  for (auto* box : dialog.findChildren<QGroupBox*>()) {
    if (!box->findChildren<QCheckBox*>().isEmpty()) effects = box;
  }
  if (effects && effects->layout()) {
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(combo, 1);
    if (auto* box = qobject_cast<QBoxLayout*>(effects->layout())) {
      box->addLayout(row);
    } else {
      auto* holder = new QWidget;
      holder->setLayout(row);
      effects->layout()->addWidget(holder);
    }
  } else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    int r = grid->rowCount();
    grid->addWidget(label, r, 0);
    grid->addWidget(combo, r, 1);
  }
  // The sample shows the text in the colour chosen.
  for (auto* box : dialog.findChildren<QGroupBox*>()) {
    if (box == effects) continue;
    for (auto* sample : box->findChildren<QLineEdit*>()) {
      auto paint = [sample, combo] {
        QPalette p = sample->palette();
        p.setColor(QPalette::Text, combo->currentData().value<QColor>());
        sample->setPalette(p);
      };
      paint();
      QObject::connect(combo, &QComboBox::currentIndexChanged, sample, paint);
    }
  }
  return combo;
}

}  // namespace

bool OpenFilterMatches(const std::string& patterns, const std::string& name) {
  const std::string upper = text::ToUpper(name);
  std::size_t at = 0;
  while (at <= patterns.size()) {
    std::size_t end = std::min(patterns.find(';', at), patterns.size());
    std::string p = patterns.substr(at, end - at);
    p.erase(0, p.find_first_not_of(' '));
    p.erase(p.find_last_not_of(' ') + 1);
    if (p == "*.*" || (!p.empty() && Like(upper, text::ToUpper(p)) == LikeResult::Match)) return true;
    at = end + 1;
  }
  return false;
}

std::string ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) {
  if (ChooserRecorder* r = Recorder()) return Recorded(r->open_requests_, r->open_answers_, request);
  QFileDialog dialog(parent, QString::fromUtf8(request.title), QString::fromUtf8(request.directory));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The dialog shows each description as it stands and lists every file;
  // the proxy keeps those the chosen entry's patterns match.
  QStringList parts = QString::fromUtf8(request.filter).split('|');
  QStringList shown;
  std::vector<std::string> patterns;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    shown << parts[i] + " (*)";
    patterns.push_back(parts[i + 1].toStdString());
  }
  auto* proxy = new OpenFilterProxy(&dialog);
  dialog.setProxyModel(proxy);
  if (!shown.isEmpty()) {
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(shown);
    proxy->SetPatterns(patterns.front());
    // The entry is followed by its place in the dialog's list: the list
    // shows the descriptions alone.
    if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo")) {
      QObject::connect(types, &QComboBox::currentIndexChanged, proxy, [proxy, patterns](int i) {
        if (i >= 0 && static_cast<std::size_t>(i) < patterns.size()) proxy->SetPatterns(patterns[static_cast<std::size_t>(i)]);
      });
    }
  }
  if (!request.file_name.empty()) dialog.selectFile(QString::fromUtf8(request.file_name));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  return QFile::encodeName(files.front()).toStdString();
}

std::string ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
  if (ChooserRecorder* r = Recorder()) return Recorded(r->save_requests_, r->save_answers_, request);
  QFileDialog dialog(parent, QString::fromUtf8(request.title), QString::fromUtf8(request.directory));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  return QFile::encodeName(files.front()).toStdString();
}

QFont DrawnFont(const QFont& font) {
  QFont drawn = font;
  drawn.setFamilies({});
  const QFontInfo info(font);
  drawn.setFamily(info.family());
  // The chooser finds the style by its name; without one it falls back to
  // the face's first style, which may be bold or italic.
  drawn.setStyleName(info.styleName());
  return drawn;
}

std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& preset) {
  if (ChooserRecorder* r = Recorder()) {
    r->font_requests_.push_back(preset);
    if (r->font_answers_.empty()) return std::nullopt;
    std::optional<FontChoice> a = std::move(r->font_answers_.front());
    r->font_answers_.pop_front();
    return a;
  }
  // The chooser lists installed faces only: it opens on the face the text is
  // drawn with, and a choice of that face keeps the name the control had
  // (a substituted Windows face stays as it was stored).
  const QFont drawn = DrawnFont(preset.font);
  QFontDialog dialog(parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setCurrentFont(drawn);
  KeepDialogOutOfTaskbar(&dialog);
  QComboBox* colors = preset.color ? AddColorRow(dialog, *preset.color) : nullptr;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  FontChoice choice{dialog.selectedFont(), std::nullopt};
  if (choice.font.family() == drawn.family()) {
    choice.font.setFamily(preset.font.family());
    choice.font.setStyleName(preset.font.styleName());
  }
  if (colors) choice.color = colors->currentData().value<QColor>();
  return choice;
}

ChooserRecorder::ChooserRecorder() : previous_(Recorder()) { Recorder() = this; }

ChooserRecorder::~ChooserRecorder() { Recorder() = previous_; }

}  // namespace vu::ui
