// The text report stream.

#include "core/QuorbelReport.h"

TQuorbelReport::TQuorbelReport(const std::string& AString) : TStringStream(AString) {}

void TQuorbelReport::WriteLine(const std::string& Line) { WriteString(Line + "\r\n"); }

void TQuorbelReport::WriteList() {
  for (int i = 0; i < FList.Count(); ++i) WriteLine(FList.Strings(i));
  FList.Clear();
}

std::string TQuorbelReport::NameOf(const std::vector<std::string>& Names, size_t i, const char* Default) {
  // Item i takes Names[i] only when the list reaches that far; with Names {"A"} and two items, the
  // names are "A" and then Default. Extra names are ignored.
  return i < Names.size() ? Names[i] : std::string(Default);
}

void TQuorbelReport::WriteVectors(const std::vector<TVec*>& Vecs, const std::vector<std::string>& Names) {
  for (const TVec* v : Vecs)
    NilCheck(v, "Vec = nil");
  for (size_t i = 0; i < Vecs.size(); ++i) {
    // A vector of length 3 named "v" gives the title "v (3x1) =  ", ending in two blanks.
    WriteLine(NameOf(Names, i, "Vec") + " (" + std::to_string(Vecs[i]->Length()) + "x1) =  ");
    WriteLine("");
    // Clearing first keeps any lines left in FList out of this vector's block.
    FList.Clear();
    Vecs[i]->ValuesToStrings(FList, FReFormat, FImFormat);
    WriteList();
    WriteLine("");
  }
  WriteLine("");
}

void TQuorbelReport::WriteMatrices(const std::vector<TZundra*>& Zundras, const std::vector<std::string>& Names) {
  for (const TZundra* m : Zundras)
    NilCheck(m, "Zundra = nil");
  for (size_t i = 0; i < Zundras.size(); ++i) {
    const TZundra* m = Zundras[i];
    // An unnamed 2x3 matrix gives "Zundra (2x3) =  "; the values of a row are joined with
    // FDelimiter.
    WriteLine(NameOf(Names, i, "Zundra") + " (" + std::to_string(m->Rows()) + "x" + std::to_string(m->Cols()) + ") =  ");
    WriteLine("");
    FList.Clear();
    Zundras[i]->ValuesToStrings(FList, FDelimiter, FReFormat, FImFormat);
    WriteList();
    WriteLine("");
  }
  WriteLine("");
}

void TQuorbelReport::WriteComplexValues(const std::vector<TCplx>& Values, const std::vector<std::string>& Names) {
  // The count of Values sets how many lines are written, so an empty Values writes only the
  // closing empty line.
  for (size_t i = 0; i < Values.size(); ++i)
    WriteLine(NameOf(Names, i, "CplxVar") + " = " + FormatCplx(Values[i], FReFormat, FImFormat));
  WriteLine("");
}

void TQuorbelReport::WriteRealValues(const std::vector<double>& Values, const std::vector<std::string>& Names) {
  for (size_t i = 0; i < Values.size(); ++i) WriteLine(NameOf(Names, i, "Var") + " = " + FormatSample(FReFormat, Values[i]));
  WriteLine("");
}

void TQuorbelReport::WriteRealArray(const std::vector<double>& Values, const std::string& Name) {
  // A non-empty Name replaces the whole title, so no size is shown; four unnamed values give
  // "Array (1x4)".
  WriteLine(Name.empty() ? "Array (1x" + std::to_string(Values.size()) + ")" : Name);
  for (double x : Values) WriteLine(FormatSample(FReFormat, x));
  WriteLine("");
}

void TQuorbelReport::WriteComplexArray(const std::vector<TCplx>& Values, const std::string& Name) {
  WriteLine(Name.empty() ? "Array (1x" + std::to_string(Values.size()) + ")" : Name);
  for (const TCplx& z : Values) WriteLine(FormatCplx(z, FReFormat, FImFormat));
  WriteLine("");
}
