// The application object: the last net under every event handler.
#pragma once

#include <QApplication>

namespace plat {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    // Delivers the event; an exception that a handler let through is
    // reported and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace plat
