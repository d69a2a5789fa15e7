#include "Form1Factory.h"

#include "ComponentReader.h"
#include "ComponentRegistry.h"
#include "Image.h"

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

std::unique_ptr<TForm1> CreateForm1() {
  RegisterWindowClasses();
  auto form = std::make_unique<TForm1>();
  ReadComponentResource(*form);
  form->DoCreate();
  return form;
}

}  // namespace kestrava
