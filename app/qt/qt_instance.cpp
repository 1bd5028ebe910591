#include "app/qt/qt_instance.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtGlobal>
#include <memory>

namespace {

// A start's message: each path followed by a zero byte, then one more zero
// byte. Paths are never empty, so the empty entry ends the message. The
// running program answers one byte once it has the files.
constexpr char kTaken = 0x06;
constexpr qsizetype kMessageLimit = 1 << 20;
constexpr int kConnectMillis = 1000;
constexpr int kAnswerMillis = 5000;

// Letters, digits, '.', '_' and '-' of an environment value; the rest '_'.
QString nameSafe(const QByteArray& value) {
  QString safe;
  for (const char c : value.left(64))
    safe += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
                ? QChar(c)
                : QChar('_');
  return safe;
}

// The paths of a complete message; false while it is incomplete.
bool parseMessage(const QByteArray& message, std::vector<std::string>& paths) {
  paths.clear();
  for (qsizetype at = 0;;) {
    const qsizetype end = message.indexOf('\0', at);
    if (end < 0) return false;
    if (end == at) return true;
    paths.emplace_back(message.constData() + at, static_cast<size_t>(end - at));
    at = end + 1;
  }
}

}  // namespace

QString app_QtInstanceName() {
  QByteArray key = qgetenv("QUORVEL_INSTANCE");
  if (key.isEmpty()) key = qgetenv("WAYLAND_DISPLAY");
  if (key.isEmpty()) key = qgetenv("DISPLAY");
  const QString name = QString("quorvel-%1-%2").arg(getuid()).arg(key.isEmpty() ? "none" : nameSafe(key));
  // The user's runtime folder is theirs alone; the temporary folder, which a
  // bare name means, is everyone's.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QDir(runtime).exists() ? runtime + "/" + name : name;
}

QtInstance::QtInstance(QString name) : name_(std::move(name)) {}

QtInstance::~QtInstance() {
  // Closing removes the socket, so the next start serves at once.
  if (server_) server_->close();
}

QtInstance::Handed QtInstance::handOver(const std::vector<std::string>& files) const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kConnectMillis)) return Handed::NoProgram;
  QByteArray message;
  for (const std::string& path : files) {
    if (path.empty()) continue;
    message.append(path.data(), static_cast<qsizetype>(path.size()));
    message.append('\0');
  }
  message.append('\0');
  socket.write(message);
  QByteArray answer;
  while (answer.isEmpty() && socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(kAnswerMillis))
    answer = socket.read(1);
  return answer == QByteArray(1, kTaken) ? Handed::Taken : Handed::NoAnswer;
}

QtInstance::Start QtInstance::start(const std::vector<std::string>& files) {
  switch (handOver(files)) {
    case Handed::Taken: return Start::Joined;
    case Handed::NoAnswer: return Start::Unanswered;
    case Handed::NoProgram: break;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
  if (server_->listen(name_)) return Start::Serving;
  if (server_->serverError() == QAbstractSocket::AddressInUseError) {
    // Another start may have begun serving just now; else the socket is a
    // crashed program's, and nobody listens on it.
    switch (handOver(files)) {
      case Handed::Taken: return Start::Joined;
      case Handed::NoAnswer: return Start::Unanswered;
      case Handed::NoProgram: break;
    }
    QLocalServer::removeServer(name_);
    if (server_->listen(name_)) return Start::Serving;
  }
  // Without a socket this program runs alone; later starts run alone too.
  qWarning("quorvel: cannot serve later starts at %s: %s", qPrintable(name_), qPrintable(server_->errorString()));
  return Start::Serving;
}

void QtInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto message = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, message] {
      message->append(socket->readAll());
      std::vector<std::string> paths;
      if (message->size() > kMessageLimit) {
        socket->abort();
        socket->deleteLater();
        return;
      }
      if (!parseMessage(*message, paths)) return;
      message->clear();
      if (receiver_) receiver_(paths);
      socket->write(QByteArray(1, kTaken));
      socket->disconnectFromServer();
    });
  }
}
