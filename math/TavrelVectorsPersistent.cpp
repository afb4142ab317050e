/*
 * Reads or writes one vector by lending it to a temporary wrapper component that keeps the value
 * in its own field.
 */
#include "math/TavrelVectorsPersistent.h"

#include <memory>

namespace tavrel {

TTavrelVector3PersistentSimple::TTavrelVector3PersistentSimple(TComponent* Owner) : TTavrelVector3Persistent(Owner) {
  OnGetValue = TGetValueEvent(this, &TTavrelVector3PersistentSimple::GetSimpleValue);
  OnSetValue = TSetValueEvent(this, &TTavrelVector3PersistentSimple::SetSimpleValue);
}

void SerializeVector3(TSerializationProcess& Process, const std::string& Key, TVector3& Value,
                      const TVector3& DefaultValue, bool IsStored) {
  auto Wrapper = std::make_unique<TTavrelVector3PersistentSimple>(nullptr);
  // Copied in first: a component set during reading starts from this value, so components not set
  // keep it.
  Wrapper->Value = Value;
  Wrapper->DefaultValue = DefaultValue;
  Process.ReadWriteSubComponent(Key, Wrapper.get(), IsStored);
  Value = Wrapper->Value;
}

}  // namespace tavrel
