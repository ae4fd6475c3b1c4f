/*
 * Builds the cross-spectrum editor as the shared spectrum editor in sfCrossSpectrum mode.
 */
#include "components/CrossSpectrumAna.h"

ZUNDRA_PUBLISH(TCrossSpectrumAnaForm) {}

TCrossSpectrumAnaForm::TCrossSpectrumAnaForm(TComponent* AOwner, QWidget* Parent)
    : TSpectrumEditorForm(AOwner, Parent, sfCrossSpectrum) {}
