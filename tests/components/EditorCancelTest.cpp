// Every editor window, offscreen: Cancel puts its component back exactly as the window found it,
// stored values no setter reaches included (a new filter's Order 0).
#include "components/WavorasDialogs.h"
#include "components/ZundraEditorForm.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string Stored(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveToStream(m);
  return Contents(m);
}

// One editor window: a new component of its class, its dialog, and a change made while it is open.
struct TWindowCase {
  const char* Name;
  std::function<TAnalysis*(TComponent* Owner)> Component;
  std::function<TWavorasEditorDialog*(TComponent* Owner, TAnalysis* Source)> Dialog;
  std::function<void(TAnalysis&)> Change;
};

template <class D, class C>
std::function<TWavorasEditorDialog*(TComponent*, TAnalysis*)> DialogFor() {
  return [](TComponent* Owner, TAnalysis* Source) {
    auto* d = new D(Owner);
    d->SetSource(dynamic_cast<C*>(Source));
    return d;
  };
}

template <class C>
std::function<TAnalysis*(TComponent*)> New() {
  return [](TComponent* Owner) { return new C(Owner); };
}

void Hanning(TAnalysis& A) { static_cast<TSpectrumAnalyzer&>(A).SetWindowType(wtHanning); }

const TWindowCase Windows[] = {
    {"TSpectrumAnaForm", New<TSpectrumAnalyzer>(), DialogFor<TSpectrumAnalyzerDialog, TSpectrumAnalyzer>(), Hanning},
    {"TCrossSpectrumAnaForm", New<TCrossSpectrumAnalyzer>(),
     DialogFor<TCrossSpectrumAnalyzerDialog, TCrossSpectrumAnalyzer>(), Hanning},
    {"TBispectrumAnaForm", New<TBiSpectrumAnalyzer>(), DialogFor<TBiSpectrumAnalyzerDialog, TBiSpectrumAnalyzer>(),
     Hanning},
    {"TSignalGenForm", New<TSignalGenerator>(), DialogFor<TSignalGeneratorDialog, TSignalGenerator>(),
     [](TAnalysis& A) { static_cast<TSignalGenerator&>(A).SetLength(100); }},
    {"TFIRDesignForm", New<TSignalFilter>(), DialogFor<TSignalFilterDialog, TSignalFilter>(),
     [](TAnalysis& A) {
       auto& f = static_cast<TSignalFilter&>(A);
       f.SetResponse(rstSavGolay);
       f.SetOrder(3);
     }},
};

}  // namespace

// Opened on a new component, changed, cancelled: the component stores what it stored before, and a
// filter's Order is 0 again.
TEST(EditorCancel, EveryWindowPutsBackExactlyWhatItOpenedWith) {
  for (const TWindowCase& c : Windows) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    TAnalysis* component = c.Component(&owner);
    TWavorasEditorDialog* dialog = c.Dialog(&owner, component);
    const std::string before = Stored(*component);
    dialog->Execute(false);
    QPointer<TZundraEditorForm> w = dynamic_cast<TZundraEditorForm*>(dialog->EditorForm());
    ASSERT_TRUE(w);
    c.Change(*component);
    ASSERT_NE(Stored(*component), before);
    QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    EXPECT_EQ(Stored(*component), before);
    if (auto* filter = dynamic_cast<TSignalFilter*>(component)) {
      EXPECT_EQ(filter->Order(), 0);
    }
  }
}
