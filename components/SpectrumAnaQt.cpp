/*
 * Adds no published properties and builds the editor in spectrum mode.
 */
#include "components/SpectrumAna.h"

ZUNDRA_PUBLISH(TSpectrumAnaForm) {}

TSpectrumAnaForm::TSpectrumAnaForm(TComponent* AOwner, QWidget* Parent)
    : TSpectrumEditorForm(AOwner, Parent, sfSpectrum) {}
