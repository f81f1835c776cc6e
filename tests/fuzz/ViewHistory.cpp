// The view history file: any bytes may be a history file. Loading never raises on content
// and never makes a view with a zero scale; every line it keeps saves back to the same text
// it was written as, and the saved file loads to the same views.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "RastViewControler.h"

namespace {

struct TScratch {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("crosslib-fuzz-views-" + std::to_string(getpid()));
  TScratch() { std::filesystem::create_directories(Dir); }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

std::string ReadAll(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TOwnedList {
  TList List;
  ~TOwnedList() { TRastViewControler::Instance()->Clear_TRastViewList(&List); }
  const TRastView& operator[](int32_t i) const { return *static_cast<const TRastView*>(List.Get(i)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  static TScratch scratch;
  TRastViewControler& vc = *TRastViewControler::Instance();
  const std::filesystem::path in = scratch.Dir / "in.vhi", saved = scratch.Dir / "saved.vhi",
                              again = scratch.Dir / "again.vhi";
  {
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
  }
  TOwnedList loaded;
  const bool any = vc.LoadViewHistry0(&loaded.List, in.string());
  FUZZ_CHECK(any == (loaded.List.Count() > 0));
  for (int32_t i = 0; i < loaded.List.Count(); ++i) {
    FUZZ_CHECK(!IsEqual(loaded[i].ScaleCanvasDivReal, 0));
    TRastView back;
    FUZZ_CHECK(vc.ParseViewHistoryLine(vc.ViewHistoryLine(loaded[i]), back));
    FUZZ_CHECK(back == loaded[i] || vc.ViewHistoryLine(back) == vc.ViewHistoryLine(loaded[i]));
  }
  if (!any) return 0;
  FUZZ_CHECK(vc.SaveViewHistry0(&loaded.List, saved.string()));
  TOwnedList reloaded;
  FUZZ_CHECK(vc.LoadViewHistry0(&reloaded.List, saved.string()));
  FUZZ_CHECK(reloaded.List.Count() == loaded.List.Count());
  FUZZ_CHECK(vc.SaveViewHistry0(&reloaded.List, again.string()));
  FUZZ_CHECK(ReadAll(saved) == ReadAll(again));
  return 0;
}
