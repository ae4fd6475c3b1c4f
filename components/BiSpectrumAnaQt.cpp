/*
 * Builds the bispectrum editor as the shared spectrum editor in sfBiSpectrum mode.
 */
#include "components/BiSpectrumAna.h"

ZUNDRA_PUBLISH(TBiSpectrumAnaForm) {}

TBiSpectrumAnaForm::TBiSpectrumAnaForm(TComponent* AOwner, QWidget* Parent)
    : TSpectrumEditorForm(AOwner, Parent, sfBiSpectrum) {}
