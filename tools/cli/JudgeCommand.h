#pragma once

#include <QStringList>

// gantrix-cli judge: the station's limit judgement of one set of values.
//
//   gantrix-cli judge --check-type 0|1 --category CODE --reference L,W,H --measured L,W,H
//                     [--weight REF,MEAS] [--fenders REFL,REFR,MEASL,MEASR]
//                     [--cargo REFL,REFW,REFH,MEASL,MEASW,MEASH]
//
// An option given means its check box is on; values are the fields' texts (an
// empty text reads as 0). Prints the ten results as one JSON line. Exit status:
// 0 judged, 1 bad usage.
class JudgeCommand
{
public:
    static int run(const QStringList &arguments);
};
