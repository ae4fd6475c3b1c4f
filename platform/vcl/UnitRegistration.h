#pragma once
// Start-up registration of a unit. What a unit registers at start-up (component classes by name,
// editor and demo windows in the form registry, gallery and menu entries) is registered by an object
// that the unit's header defines, so every program that includes the header has it registered,
// whatever the linker takes from the static libraries. The object is one for the whole program (an
// inline variable): it runs the unit's register routine before main and its unregister routine at
// exit.
//
// In the unit's header, after its classes:
//   ZUNDRA_REGISTERING_UNIT(SignalFilter)
// declares RegisterSignalFilterUnit() and UnRegisterSignalFilterUnit(), which the unit's source
// defines:
//   void RegisterSignalFilterUnit() { RegisterClass<TSignalFilter>(); }
//   void UnRegisterSignalFilterUnit() { UnRegisterClass(&TSignalFilter::StaticClass()); }
// The routines may use the registries from their first call on: each registry is made on first use.

class TUnitRegistration {
public:
  using TRoutine = void (*)();
  TUnitRegistration(TRoutine Register, TRoutine UnRegister) : FUnRegister(UnRegister) { Register(); }
  ~TUnitRegistration() { FUnRegister(); }
  TUnitRegistration(const TUnitRegistration&) = delete;
  TUnitRegistration& operator=(const TUnitRegistration&) = delete;

private:
  TRoutine FUnRegister;
};

#define ZUNDRA_REGISTERING_UNIT(Name) \
  void Register##Name##Unit();        \
  void UnRegister##Name##Unit();      \
  inline const TUnitRegistration Name##UnitRegistration{&Register##Name##Unit, &UnRegister##Name##Unit};
