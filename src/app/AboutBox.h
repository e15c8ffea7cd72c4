#pragma once
// AboutBox: the About box. Its line reads the application title, " Ver. " and the file version
// of the running executable; an executable without a version gives the line ending in " Ver. ".
//
//   AboutBox(version, configPath, parent)   version() gives the file version text and
//                                           configPath() the configuration file in use (UTF-8
//                                           text), read when the box is shown
//   LbNameVer()                             the name and version line
//   LbConfigFile()                          the configuration file line, so a user who edits
//                                           the INI by hand knows which one the program reads
//
// The box is 397 by 179 pixels, and grows where its content needs more: a path of many lines,
// a style with wide margins.
// The box releases itself when closed (Qt::WA_DeleteOnClose). Thread: UI thread only.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace qv::app {

class AboutBox final : public QDialog {
 public:
  AboutBox(std::function<std::string()> version, std::function<std::string()> configPath,
           QWidget* parent);

  QLabel* LbNameVer() const { return lbNameVer_; }
  QLabel* LbConfigFile() const { return lbConfigFile_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<std::string()> version_;
  std::function<std::string()> configPath_;
  QLabel* lbNameVer_;
  QLabel* lbConfigFile_;
};

}  // namespace qv::app
