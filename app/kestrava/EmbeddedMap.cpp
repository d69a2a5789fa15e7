#include "EmbeddedMap.h"

#include "ComponentReader.h"
#include "ResData.h"
#include "Resources.h"
#include "StreamingError.h"

namespace kestrava {

QByteArray EmbeddedMapBytes() {
  // Only the data component is known here; the window's controls are stepped over.
  ComponentRegistry dataOnly;
  dataOnly.Register<TResData>();
  const QByteArray description = LoadDescription(QStringLiteral("TForm1"));
  const auto form =
      ReadRootComponent(AsBytes(description), {&dataOnly, /*skipUnregisteredClasses=*/true});
  const auto* map = form->findChild<TResData*>("ResData1", Qt::FindDirectChildrenOnly);
  if (!map) throw StreamingError("the embedded TForm1 description holds no ResData1");
  const auto stream = map->GetStream();
  return stream->buffer();
}

}  // namespace kestrava
