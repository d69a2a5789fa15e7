#pragma once

#include <memory>

#include "Unit1.h"

namespace kestrava {

// Makes every class the window's stored description names known to the reader.
void RegisterWindowClasses();

// Reads form, controls and all, from the embedded description named after its class.
void ReadWindowDescription(QWidget& form);

// Builds Form1 from the description embedded in the program: every control, its properties
// and its handlers; then the form's creation handler runs. Throws if the description cannot be
// read; a failure inside the creation handler is reported and the form is returned.
std::unique_ptr<TForm1> CreateForm1();

}  // namespace kestrava
