#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <memory>

#include "MessageBoxCatcher.h"
#include "app/LogMemoEdit.h"
#include "app/TRXProgAppForm.h"
#include "controller/TFlashWrRXCont.h"

// A main window built as at start-up, whose message boxes are answered and
// collected (MessageBoxCatcher).
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("NVQ_PORTS", "");
        form = std::make_unique<TRXProgAppForm>();
    }

    void TearDown() override {
        form.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The port as the detection or the port setting leaves it: the window's
    // Port and the line's port, resolved now.
    void ChoosePort(int number) {
        form->Option.Port = number;
        SerialLink& link = form->FlashWrRXCont->link;
        link.Configure(link.settings().WithPort(ComMap::EntryOf(number)));
    }

    QStringList MemoLines() const { return form->SPTMemo->toPlainText().split(QLatin1Char('\n')); }

    QList<FormMessage> boxes;
    MessageBoxCatcher catcher{[this](const FormMessage& message) { boxes.append(message); }};
    std::unique_ptr<TRXProgAppForm> form;
};
