#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

// Answers a nested modal dialog from inside its own exec(): polls the event
// loop until a modal widget of type T is up, then runs the action on it (the
// action clicks a button, which ends exec()). Gives up after a few seconds so
// a dialog that never comes cannot hang the test; answered() tells whether it came.
template <typename T>
class ModalAnswer {
  public:
    static constexpr int kPollMs = 10;
    static constexpr int kGiveUpMs = 5000;

    explicit ModalAnswer(std::function<void(T*)> action) : state_(std::make_shared<State>()) {
        state_->action = std::move(action);
        state_->clock.start();
        auto* timer = new QTimer;
        timer->setInterval(kPollMs);
        std::weak_ptr<State> weak = state_;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, weak] {
            auto state = weak.lock();
            T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (state && dialog != nullptr) {
                state->answered = true;
                timer->deleteLater();
                timer->stop();
                state->action(dialog);
            } else if (!state || state->clock.elapsed() > kGiveUpMs) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }

    bool answered() const { return state_->answered; }

  private:
    struct State {
        std::function<void(T*)> action;
        QElapsedTimer clock;
        bool answered = false;
    };
    std::shared_ptr<State> state_;
};
