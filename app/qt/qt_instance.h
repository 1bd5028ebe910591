#pragma once
// One desktop program per user and display. A later start hands its files to
// the running program over a local socket and ends, so that a program whose
// windows are all hidden is still reached by starting it again.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

// The socket of this user's program on this display, or of the instance that
// QUORVEL_INSTANCE names: in $XDG_RUNTIME_DIR where there is one.
QString app_QtInstanceName();

class QtInstance : public QObject {
 public:
  enum class Start {
    Joined,      // a running program took the files: this start is done
    Serving,     // this is the running program now
    Unanswered,  // a program is there but took nothing
  };
  using Receiver = std::function<void(const std::vector<std::string>& paths)>;

  explicit QtInstance(QString name);
  ~QtInstance() override;
  QtInstance(const QtInstance&) = delete;
  QtInstance& operator=(const QtInstance&) = delete;

  // Hands the files (absolute paths) to the running program, or else starts
  // serving later starts. A socket left by a program that ended without
  // closing it is replaced. Needs a QCoreApplication.
  Start start(const std::vector<std::string>& files);
  // Called on the UI thread with each later start's files (maybe none).
  void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

 private:
  enum class Handed { Taken, NoProgram, NoAnswer };
  Handed handOver(const std::vector<std::string>& files) const;
  void accept();

  QString name_;
  QLocalServer* server_ = nullptr;
  Receiver receiver_;
};
