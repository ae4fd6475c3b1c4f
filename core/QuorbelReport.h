#pragma once
// Unit Quorbel: the text report stream. TQuorbelReport collects a readable report of named vectors,
// matrices, variables and arrays in a string stream; applications write to it and take its
// DataString. Every line ends in CR LF; each write appends at the stream's position.
//
// Choices: the arrays of objects and names are std::vector (a braced list serves as the open
// array); a nil vector or matrix raises "Vec = nil" / "Zundra = nil" before anything is written.

#include "core/Quorbel.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/Strings.h"

#include <string>
#include <vector>

class TQuorbelReport : public TStringStream {
public:
  // The stream starts with AString as its content.
  explicit TQuorbelReport(const std::string& AString = std::string());

  // Format of real values and real parts (" 0.0000;-0.0000": a blank before positive numbers).
  const std::string& ReFormat() const { return FReFormat; }
  void SetReFormat(const std::string& Value) { FReFormat = Value; }
  // Format of imaginary parts ("+0.0000i;-0.0000i").
  const std::string& ImFormat() const { return FImFormat; }
  void SetImFormat(const std::string& Value) { FImFormat = Value; }
  // Separator of the values of a matrix row (one tab).
  const std::string& Delimiter() const { return FDelimiter; }
  void SetDelimiter(const std::string& Value) { FDelimiter = Value; }

  // Item i is named Names[i] when there is one, otherwise "Vec", "Zundra", "CplxVar", "Var"; after
  // all items one empty line follows.
  // Per vector: "<Name> (<Length>x1) =  ", an empty line, one line per value, an empty line.
  virtual void WriteVectors(const std::vector<TVec*>& Vecs, const std::vector<std::string>& Names);
  // Per matrix: "<Name> (<Rows>x<Cols>) =  ", an empty line, one line per row, an empty line.
  virtual void WriteMatrices(const std::vector<TZundra*>& Zundras, const std::vector<std::string>& Names);
  // Per value one line "<Name> = <value>".
  virtual void WriteComplexValues(const std::vector<TCplx>& Values, const std::vector<std::string>& Names);
  virtual void WriteRealValues(const std::vector<double>& Values, const std::vector<std::string>& Names);
  // A title (Name, or "Array (1x<count>)" when Name is empty), one line per value, an empty line.
  virtual void WriteRealArray(const std::vector<double>& Values, const std::string& Name);
  virtual void WriteComplexArray(const std::vector<TCplx>& Values, const std::string& Name);

private:
  void WriteLine(const std::string& Line);
  // Writes the working list, one line per item, and clears it.
  void WriteList();
  static std::string NameOf(const std::vector<std::string>& Names, size_t i, const char* Default);

  std::string FReFormat = " 0.0000;-0.0000";
  std::string FImFormat = "+0.0000i;-0.0000i";
  std::string FDelimiter = "\t";
  TStringList FList;
};

// The unit's report object, made at start-up with an empty text and freed at shut-down. Starts the
// unit (as the pools do) when it is not up.
TQuorbelReport& QuorbelReport();
