// The real main form under the offscreen platform, on a port directory of pseudo-terminals
// whose far ends the test reads and writes. The error handler and the pause are replaced
// for the test's lifetime; everything else is the production form.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FmxApplication.h"
#include "MainForm.h"
#include "PtyPeer.h"
#include "SerialLink.h"
#include "SerialPortDirectory.h"

using namespace std::chrono_literals;

inline void PumpEvents() { QTest::qWait(10); }

inline void SendMouse(QWidget* aWidget, QEvent::Type aType, QPointF aPos, Qt::MouseButton aButton,
                      Qt::MouseButtons aButtons) {
  QMouseEvent e(aType, aPos, aWidget->mapToGlobal(aPos), aButton, aButtons, Qt::NoModifier);
  QCoreApplication::sendEvent(aWidget, &e);
}

class MainFormTest : public ::testing::Test {
protected:
  // COM3 on peer A, COM10 on peer B: the list shows "10" then "3".
  void SetUp() override {
    ASSERT_TRUE(FPeerA.IsOpen());
    ASSERT_TRUE(FPeerB.IsOpen());
    SetErrorReporter([this](const std::string& aMessage) { FErrors.push_back(aMessage); });
    // Each test starts from empty settings of its own.
    ASSERT_TRUE(FSettingsDir.isValid());
    TMainForm::SetSettingsFile(FSettingsDir.filePath("settings.ini"));
    FDirectory = std::make_shared<TFixedSerialPortDirectory>(std::vector<TFixedSerialPortDirectory::TPort>{
        {"\\Device\\Serial3", "COM3", FPeerA.SlavePath()},
        {"\\Device\\Serial10", "COM10", FPeerB.SlavePath()},
    });
  }
  void TearDown() override {
    FForm.reset();
    SetErrorReporter({});
    SetSleepHook({});
    SetSaveDialogHook({});
    TMainForm::SetSettingsFile({});
  }

  // Creates and shows the form at the design size on the given directory.
public:
  void OpenForm(std::shared_ptr<const TSerialPortDirectory> aDirectory) {
    FForm = std::make_unique<TMainForm>(std::move(aDirectory));
    FForm->ResizeClient(TMainForm::cDesignWidth, TMainForm::cDesignHeight);
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  }
  void OpenForm() { OpenForm(FDirectory); }
  // The form connected to the first listed port (COM10, peer B).
  void OpenConnected() {
    OpenForm();
    Click("btnConnect");
    ASSERT_TRUE(SerialLink().IsOpen());
  }

  template <class T = QWidget>
  T* Get(const char* aName) {
    T* w = FForm->findChild<T*>(aName);
    EXPECT_NE(w, nullptr) << aName;
    return w;
  }
  void Click(const char* aName) {
    QWidget* w = Get(aName);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // Types a line into the send box and sends it.
  void SendTyped(const QString& aText) {
    auto* combo = Get<QComboBox>("ceSendStr");
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), aText);
    Click("btnSend");
  }
  // Sends a sentinel line and returns the lines peer B received before it (the sentinel
  // arrives last, so anything missing from the result was never sent).
  std::vector<std::string> LinesBeforeSentinel(TPtyPeer& aPeer) {
    SendTyped("SENTINEL");
    EXPECT_TRUE(aPeer.WaitFor([](const std::string& s) { return s.find("SENTINEL\r\n") != std::string::npos; },
                              5s, PumpEvents));
    std::vector<std::string> lines = aPeer.Lines();
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_EQ(lines.back(), "SENTINEL");
      lines.pop_back();
    }
    return lines;
  }
  QString SendBoxText() { return Get<QComboBox>("ceSendStr")->currentText(); }

protected:
  QTemporaryDir FSettingsDir;
  TPtyPeer FPeerA{true};
  TPtyPeer FPeerB{true};
  std::shared_ptr<TFixedSerialPortDirectory> FDirectory;
  std::unique_ptr<TMainForm> FForm;
  std::vector<std::string> FErrors;
};
