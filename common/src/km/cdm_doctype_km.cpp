// Document-type preset files of the kernel-mode build (user mode reads them
// in um/dtf_presets.cpp).
#include "common/cdm_doctype.h"

int LoadDocTypeListV3(const WCHAR* directory, const WCHAR* prefix, DocTypeFileW* records,
                      int slots) {
    // TODO(seam): search, sort, unscramble and check the preset files; until
    // then a model has no presets and the built-in document-type block applies.
    (void)directory;
    (void)prefix;
    (void)records;
    (void)slots;
    return 0;
}
