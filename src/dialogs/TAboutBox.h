#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

// The product version of the program ("1.1.0.0"), the version of the build
// (CMake's project version, compiled in); empty when the build carries none.
QString GetProductVersion();

// The version dialog. The program creates one at start-up and shows it
// modally from the help menu and from the port dialog; its text is fixed
// when it is created.
class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "ファームウェアアップデートツール";
    static constexpr const char* kProductName = "NVQ-HX08ファームウェアアップデートツール";
    // Three blanks before "Version", one after; the product version follows.
    static constexpr const char* kVersionPrefix = "NVQ-HX08   Version ";

    explicit TAboutBox(QWidget* owner = nullptr,
                       const QString& productVersion = GetProductVersion());
    ~TAboutBox() override;

    // The program's one version dialog (AboutBox), or null before it exists.
    static TAboutBox* Instance();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void FormCreate(const QString& productVersion);
};
