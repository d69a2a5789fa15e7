/*
 * Builds a modal dialog from the last choice and turns its two inputs into a new one once the
 * player accepts. The size label is computed from the same two inputs that are read at the end,
 * first before the dialog opens and then on each change of either, so it describes the choice that
 * OK would return.
 */
#include "RecordingChoice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <limits>

#include "DigitGrouping.h"
#include "GifWriter.h"

namespace kestrava {
namespace {

constexpr int kLargestScale = 3;

QString Grouped(std::int64_t count) { return QString::fromStdString(GroupDigits(count)); }

}  // namespace

std::optional<RecordingChoice> AskRecordingChoice(QWidget* parent, const RecordingChoice& last,
                                                  std::int64_t start, std::int64_t end, int width,
                                                  int height) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("recordingChoice"));
  dialog.setFont(parent->font());  // the window's face, which has the Japanese letters
  dialog.setWindowTitle(QCoreApplication::translate("RecordingChoice", "Export a recording"));
  auto* layout = new QFormLayout(&dialog);

  auto* every = new QSpinBox(&dialog);
  every->setObjectName(QStringLiteral("recordingEvery"));
  every->setRange(1, std::numeric_limits<int>::max());
  // The box counts in int while the choice is 64-bit; a choice made in this dialog fits, since it
  // was read from such a box.
  every->setValue(static_cast<int>(last.every));
  layout->addRow(QCoreApplication::translate("RecordingChoice", "Generations from frame to frame"),
                 every);

  auto* scale = new QComboBox(&dialog);
  scale->setObjectName(QStringLiteral("recordingScale"));
  for (int s = 1; s <= kLargestScale; ++s) scale->addItem(QStringLiteral("%1×").arg(s), s);
  // Items begin at scale 1, so scale 3 is at index 2; each also carries its scale as data, which
  // spares parsing the label.
  scale->setCurrentIndex(last.scale - 1);
  layout->addRow(QCoreApplication::translate("RecordingChoice", "Scale"), scale);

  // What the choice makes of this story, so the player sees its cost before the file dialog.
  auto* size = new QLabel(&dialog);
  size->setObjectName(QStringLiteral("recordingSize"));
  layout->addRow(size);
  const auto showSize = [=] {
    const int s = scale->currentData().toInt();
    size->setText(QCoreApplication::translate("RecordingChoice", "%1 frames of %2 × %3 pixels")
                      .arg(Grouped(GifWriter::FrameCount(start, end, every->value())))
                      .arg(width * s)
                      .arg(height * s));
  };
  // Connected after the starting values are set, so those do not fire showSize; the direct call
  // below fills the label the first time.
  QObject::connect(every, &QSpinBox::valueChanged, &dialog, showSize);
  QObject::connect(scale, &QComboBox::currentIndexChanged, &dialog, showSize);
  showSize();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return RecordingChoice{every->value(), scale->currentData().toInt()};
}

}  // namespace kestrava
