/*
 * Keeps two process-wide registries, one of series classes with their description, page and sample
 * count and one of tool classes, each in a function-local static vector created on first use.
 * Registering a class first removes its existing entry, so it appears once, at the end. Series are
 * found by class name ignoring case, and CreateNewSeries builds one through the class's factory
 * and attaches it to a chart. Editor forms are made from the form class name a tool or series
 * reports.
 */
#include "platform/chart/Gallery.h"

#include "platform/chart/Series.h"
#include "platform/chart/Tools.h"
#include "platform/gui/Forms.h"

#include <algorithm>

namespace {

std::vector<TTeeSeriesGalleryEntry>& SeriesGallery() {
  static std::vector<TTeeSeriesGalleryEntry> gallery;
  return gallery;
}

std::vector<TClass>& ToolGallery() {
  static std::vector<TClass> gallery;
  return gallery;
}

}  // namespace

void RegisterTeeSeries(TClass SeriesClass, const std::string& Description, const std::string& Page,
                       int NumGallerySeries) {
  UnRegisterTeeSeries(SeriesClass);
  SeriesGallery().push_back({SeriesClass, Description, Page, NumGallerySeries});
}

void UnRegisterTeeSeries(TClass SeriesClass) {
  auto& g = SeriesGallery();
  g.erase(std::remove_if(g.begin(), g.end(), [&](const auto& e) { return e.SeriesClass == SeriesClass; }), g.end());
}

const std::vector<TTeeSeriesGalleryEntry>& TeeSeriesGallery() { return SeriesGallery(); }

const TTeeSeriesGalleryEntry* FindTeeSeries(std::string_view ClassName) {
  for (const auto& e : SeriesGallery())
    if (SameText(e.SeriesClass->Name, ClassName)) return &e;
  return nullptr;
}

TChartSeries* CreateNewSeries(std::string_view ClassName, TComponent* AOwner, TChart* Chart) {
  const TTeeSeriesGalleryEntry* e = FindTeeSeries(ClassName);
  // A class registered without a factory counts as not found too.
  if (!e || !e->SeriesClass->NewComponent) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  auto* series = static_cast<TChartSeries*>(e->SeriesClass->NewComponent(AOwner));
  series->SetParentChart(Chart);
  return series;
}

void RegisterTeeTools(std::initializer_list<TClass> ToolClasses) {
  for (TClass c : ToolClasses) {
    // Done per class, so a class listed twice in one call ends up once, at its later place.
    UnRegisterTeeTools({c});
    ToolGallery().push_back(c);
  }
}

void UnRegisterTeeTools(std::initializer_list<TClass> ToolClasses) {
  auto& g = ToolGallery();
  for (TClass c : ToolClasses) g.erase(std::remove(g.begin(), g.end(), c), g.end());
}

const std::vector<TClass>& TeeToolGallery() { return ToolGallery(); }

TForm* CreateChartItemEditor(TComponent* Item, TComponent* AOwner, QWidget* Parent) {
  std::string name;
  if (const auto* tool = dynamic_cast<const TTeeCustomTool*>(Item)) name = tool->EditorClass();
  // An item that is both a tool and a series takes the series' editor name.
  if (const auto* series = dynamic_cast<const TChartSeries*>(Item)) name = series->EditorClass();
  if (name.empty() || !FormClassRegistered(name)) return nullptr;
  TForm* form = CreateForm(name, AOwner, Parent);
  form->SetEditedObject(Item);
  return form;
}
