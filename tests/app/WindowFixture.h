#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <memory>

#include "app/LogMemoEdit.h"
#include "app/TRXProgAppForm.h"
#include "controller/TFlashWrRXCont.h"

// A main window built as at start-up, whose message boxes are collected
// instead of shown.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("NVQ_PORTS", "");
        form = std::make_unique<TRXProgAppForm>();
        form->setMessageBoxHook([this](const FormMessage& message) { boxes.append(message); });
    }

    void TearDown() override {
        form.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList MemoLines() const { return form->SPTMemo->toPlainText().split(QLatin1Char('\n')); }

    std::unique_ptr<TRXProgAppForm> form;
    QList<FormMessage> boxes;
};
