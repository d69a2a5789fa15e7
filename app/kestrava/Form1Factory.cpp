/*
 * Builds the form in a fixed order: component classes are registered, the stored description is
 * read into the new form, then its creation handler runs.
 */
#include "Form1Factory.h"

#include "ComponentReader.h"
#include "ComponentRegistry.h"
#include "Image.h"
#include "WidgetBinding.h"

namespace kestrava {

void RegisterWindowClasses() {
  RegisterComponentClass<TForm1>();
  RegisterComponentClass<TFormRgn>();
  RegisterComponentClass<TImage>();
  RegisterComponentClass<TCheckBox>();
  RegisterComponentClass<TEdit>();
  RegisterComponentClass<TTimer>();
  RegisterComponentClass<TResData>();
}

void ReadWindowDescription(QWidget& form) {
  RegisterWindowClasses();
  ReadOptions options;
  options.controls = &Widgets();
  ReadComponentResource(form, options);
}

std::unique_ptr<TForm1> CreateForm1() {
  auto form = std::make_unique<TForm1>();
  ReadWindowDescription(*form);
  // Comes after the reading, so the handler finds the described controls in place.
  form->DoCreate();
  return form;
}

}  // namespace kestrava
