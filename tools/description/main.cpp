// kestrava-description: compiles a window's text description into its TPF0 stream.
//   kestrava-description [--base-dir DIR] [--depfile FILE] INPUT OUTPUT
// File names in the description are taken from DIR (default: INPUT's folder). The depfile lists
// every file the stream was made from, found or not, so the build reruns when one appears or
// changes. Exit status 0 on success, 1 for a description or file that cannot be read or written,
// 2 for a usage fault.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <iostream>

#include "DescriptionText.h"
#include "DescriptionWriter.h"
#include "ResData.h"

namespace {

struct Arguments {
  QString baseDirectory;
  QString depfile;
  QString input;
  QString output;
};

constexpr const char* kUsage =
    "usage: kestrava-description [--base-dir DIR] [--depfile FILE] INPUT OUTPUT\n";

bool Parse(const QStringList& args, Arguments& parsed) {
  QStringList positional;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if ((args[i] == "--base-dir" || args[i] == "--depfile") && i + 1 < args.size()) {
      (args[i] == "--base-dir" ? parsed.baseDirectory : parsed.depfile) = args[i + 1];
      ++i;
    } else if (args[i].startsWith("--")) {
      return false;
    } else {
      positional.append(args[i]);
    }
  }
  if (positional.size() != 2) return false;
  parsed.input = positional[0];
  parsed.output = positional[1];
  if (parsed.baseDirectory.isEmpty()) parsed.baseDirectory = QFileInfo(parsed.input).absolutePath();
  return true;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw kestrava::StreamingError("cannot write " + path.toStdString() + ": " +
                                   file.errorString().toStdString());
  }
}

QByteArray DepfileEscaped(const QString& path) {
  QByteArray escaped;
  for (const char c : path.toLocal8Bit()) {
    if (c == ' ' || c == '\\' || c == '#') escaped += '\\';
    if (c == '$') escaped += '$';
    escaped += c;
  }
  return escaped;
}

int Compile(const Arguments& args) {
  QFile input(args.input);
  if (!input.open(QIODevice::ReadOnly)) {
    throw kestrava::StreamingError("cannot read " + args.input.toStdString() + ": " +
                                   input.errorString().toStdString());
  }
  const QByteArray text = input.readAll();
  const auto parsed = kestrava::ParseDescription(std::string_view(text.constData(), text.size()),
                                                 args.input.toStdString(), args.baseDirectory);
  kestrava::ComponentRegistry storing;
  storing.Register<TResData>();
  const auto written = kestrava::WriteDescription(parsed.root, {&storing, args.baseDirectory});
  WriteFile(args.output, QByteArray(reinterpret_cast<const char*>(written.stream.data()),
                                    qsizetype(written.stream.size())));
  QStringList asked = written.filesAskedFor;
  asked.removeDuplicates();
  for (const QString& f : asked) {
    if (!QFileInfo::exists(f)) {
      std::cerr << "kestrava-description: warning: " << f.toStdString()
                << " does not exist; its component stores no data\n";
    }
  }
  if (!args.depfile.isEmpty()) {
    QByteArray deps = DepfileEscaped(QFileInfo(args.output).absoluteFilePath()) + ":";
    QStringList files =
        QStringList{QFileInfo(args.input).absoluteFilePath()} + parsed.filesRead + asked;
    files.removeDuplicates();
    for (const QString& f : files) deps += " \\\n  " + DepfileEscaped(f);
    WriteFile(args.depfile, deps + "\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Arguments args;
  if (!Parse(app.arguments(), args)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    return Compile(args);
  } catch (const kestrava::StreamingError& e) {
    std::cerr << "kestrava-description: " << e.what() << "\n";
    return 1;
  }
}
