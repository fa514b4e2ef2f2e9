#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/FormMessage.h"

// Takes every message box the window opens as a user at the screen would:
// notes what it shows (icon, caption, text, its button) and presses that
// button. It looks every few milliseconds from the event loop, which a
// box's exec() keeps running.
class MessageBoxCatcher {
  public:
    static constexpr int kPollMs = 5;

    explicit MessageBoxCatcher(std::function<void(const FormMessage& box)> seen)
        : seen_(std::move(seen)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Take(); });
        timer_.start(kPollMs);
    }

    // Lets the boxes stay, for a test that answers one itself.
    void Stop() { timer_.stop(); }

  private:
    void Take() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || taken_.contains(box)) return;
        taken_.append(box);
        FormMessage message;
        message.icon = box->icon();
        message.caption = box->windowTitle();
        message.text = box->text();
        const QList<QAbstractButton*> buttons = box->buttons();
        message.button =
            buttons.isEmpty() ? QMessageBox::NoButton : box->standardButton(buttons.front());
        seen_(message);
        if (buttons.isEmpty())
            box->reject();
        else
            buttons.front()->click();
    }

    std::function<void(const FormMessage& box)> seen_;
    QTimer timer_;
    QList<QPointer<QMessageBox>> taken_;
};
