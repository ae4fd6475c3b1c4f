#pragma once
// The series gallery and the tool gallery, by which a chart editor offers the classes it can put on
// a chart, and the editor windows of series and tools, found by the class name each names.
//
// Choices: look-ups by class name ignore case; registering a class again replaces its entry.

#include "platform/vcl/Classes.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TChart;
class TChartSeries;
class TForm;

struct TTeeSeriesGalleryEntry {
  TClass SeriesClass;
  std::string Description;  // "Signal point"
  std::string Page;         // "DSP"
  int NumGallerySeries;     // sample series the gallery shows
};

void RegisterTeeSeries(TClass SeriesClass, const std::string& Description, const std::string& Page,
                       int NumGallerySeries);
void UnRegisterTeeSeries(TClass SeriesClass);
const std::vector<TTeeSeriesGalleryEntry>& TeeSeriesGallery();
// nullptr when no series class of that name is in the gallery.
const TTeeSeriesGalleryEntry* FindTeeSeries(std::string_view ClassName);
// A new series of a gallery class, owned by AOwner, on Chart. Raises EClassNotFound
// "Class X not found" for a name not in the gallery.
TChartSeries* CreateNewSeries(std::string_view ClassName, TComponent* AOwner, TChart* Chart);

void RegisterTeeTools(std::initializer_list<TClass> ToolClasses);
void UnRegisterTeeTools(std::initializer_list<TClass> ToolClasses);
const std::vector<TClass>& TeeToolGallery();

// The editor window of a series or tool: a form of the class it names (EditorClass), made through
// the form registry, with Item as its edited object. nullptr when the item names no editor or no
// form of that name is registered.
TForm* CreateChartItemEditor(TComponent* Item, TComponent* AOwner, QWidget* Parent = nullptr);
