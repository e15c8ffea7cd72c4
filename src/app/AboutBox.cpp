#include "app/AboutBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppIcon.h"
#include "app/UserDialogs.h"
#include "config/ScreenCentre.h"

namespace qv::app {

namespace {

// A path has no spaces to wrap at, and a deep one is wider than the box: a zero-width space
// after each separator lets it wrap there and show whole.
QString WrappablePath(QString path) {
  path.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  path.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
  return path;
}

constexpr int kWidth = 397;
constexpr int kLeastHeight = 179;

}  // namespace

AboutBox::AboutBox(std::function<std::string()> version, std::function<std::string()> configPath,
                   QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      version_(std::move(version)),
      configPath_(std::move(configPath)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About"));
  setWindowIcon(AppIcon());
  setFixedSize(kWidth, kLeastHeight);

  auto* bevel1 = new QFrame(this);
  bevel1->setObjectName(QStringLiteral("Bevel1"));
  bevel1->setFrameShape(QFrame::Panel);
  bevel1->setFrameShadow(QFrame::Sunken);
  auto* image1 = new QLabel(bevel1);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setFixedSize(141, 143);
  image1->setScaledContents(true);
  image1->setPixmap(AppPicture());
  auto* bevelLayout = new QVBoxLayout(bevel1);
  bevelLayout->setContentsMargins(4, 4, 4, 4);
  bevelLayout->addWidget(image1);

  auto* pnAbout = new QWidget(this);
  pnAbout->setObjectName(QStringLiteral("PnAbout"));
  lbNameVer_ = new QLabel(QStringLiteral("NomeApp"), pnAbout);
  lbNameVer_->setObjectName(QStringLiteral("LbNameVer"));
  lbNameVer_->setFixedWidth(220);
  lbNameVer_->setWordWrap(true);
  QFont font = lbNameVer_->font();
  font.setBold(true);
  font.setUnderline(true);
  lbNameVer_->setFont(font);
  lbNameVer_->setStyleSheet(QStringLiteral("color: navy;"));
  lbConfigFile_ = new QLabel(pnAbout);
  lbConfigFile_->setObjectName(QStringLiteral("LbConfigFile"));
  lbConfigFile_->setFixedWidth(220);
  lbConfigFile_->setWordWrap(true);
  lbConfigFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A borderless panel: its labels line up with the picture's frame, and the 220-pixel name
  // line fits beside the picture in 397 pixels under every style's own margins.
  auto* panelLayout = new QVBoxLayout(pnAbout);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(lbNameVer_);
  panelLayout->addStretch();
  panelLayout->addWidget(lbConfigFile_);

  auto* btChiudi = new QPushButton(QStringLiteral("Ok"), this);
  btChiudi->setObjectName(QStringLiteral("BtChiudi"));
  btChiudi->setDefault(true);
  connect(btChiudi, &QPushButton::clicked, this, &QDialog::accept);

  auto* right = new QVBoxLayout;
  right->addWidget(pnAbout, 1);
  right->addWidget(btChiudi, 0, Qt::AlignRight);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(bevel1);
  layout->addLayout(right);
}

void AboutBox::showEvent(QShowEvent* event) {
  lbNameVer_->setText(kAppTitle + QStringLiteral(" Ver. ") + QString::fromStdString(version_()));
  const QString configPath = QString::fromStdString(configPath_());
  lbConfigFile_->setText(QStringLiteral("Configurazione: ") + WrappablePath(configPath));
  lbConfigFile_->setToolTip(configPath);
  // A deep path (a per-user install on Windows: C:\Users\<name>\AppData\Local\Programs\...)
  // wraps to more lines than the box has room for: the box grows to show them all, and is never
  // narrower than its content.
  const int width = std::max(kWidth, layout()->totalMinimumSize().width());
  setFixedSize(width, std::max(kLeastHeight, layout()->totalHeightForWidth(width)));
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnScreen(*this);
}

}  // namespace qv::app
