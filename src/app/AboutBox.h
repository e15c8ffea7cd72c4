#pragma once
// TFAbout: the About box. Its line reads the application title, " Ver. " and the file version
// of the running executable; an executable without a version gives the line ending in " Ver. ".
//
//   TFAbout(version, parent)   version() gives the file version text when the box is shown
//   LbNameVer()                the name and version line
//
// The box releases itself when closed (Qt::WA_DeleteOnClose). Thread: UI thread only.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace qv::app {

class TFAbout final : public QDialog {
 public:
  TFAbout(std::function<std::string()> version, QWidget* parent);

  QLabel* LbNameVer() const { return lbNameVer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<std::string()> version_;
  QLabel* lbNameVer_;
};

}  // namespace qv::app
