// Reference taps of the Kaiser window method, shared by the filter and design-window tests.
#pragma once

#include <vector>

// scipy.signal.firwin(21, 0.25, window=('kaiser', 5.0), scale=False), scipy 1.10.1: a low-pass cut at
// the middle of the transition band of the bands [0, 0.2] and [0.3, 1] (frequencies over the Nyquist
// frequency).
inline const std::vector<double> KaiserFirwin21 = {
    1.1685439940578662e-03,  2.3780277450839988e-03,  -1.7461690258488561e-18, -9.2442029805357932e-03,
    -2.2011321697466106e-02, -2.4887073433822984e-02, 6.7263580189553126e-18,  6.1113128494074839e-02,
    1.4543777386686607e-01,  2.2009701305830023e-01,  2.5000000000000000e-01,  2.2009701305830023e-01,
    1.4543777386686607e-01,  6.1113128494074839e-02,  6.7263580189553126e-18,  -2.4887073433822984e-02,
    -2.2011321697466106e-02, -9.2442029805357932e-03, -1.7461690258488561e-18, 2.3780277450839988e-03,
    1.1685439940578662e-03};
