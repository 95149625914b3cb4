// The property-page framework: the control tables every page and child
// dialog is described by, the common bodies of their dialog procedures, the
// dispatch of each message to the rows, the read-back of settings and
// selectable lists when a page becomes active, labels and permission
// dimming.
//
// The tables are constant. What the framework learns at run time (a row's
// current binding; a binding's value, type, size, list and selected item)
// lives in one process-wide block beside them, keyed by the row and the
// binding, so that rows bound to one binding array share its state. The
// block serves one sheet at a time and is cleared by ui_Init.
//
// Each concern has its header in frame/; this one brings them together for
// the many files that need most of them.
#pragma once

#include "frame/ui_frame_messages.h"
#include "frame/ui_frame_ctltypes.h"
#include "frame/ui_frame_dlgno.h"
#include "frame/ui_frame_rows.h"
#include "frame/ui_frame_aux.h"
#include "frame/ui_frame_tables.h"
#include "frame/ui_frame_run.h"
#include "frame/ui_frame_access.h"
#include "frame/ui_frame_body.h"
#include "frame/ui_frame_page.h"
#include "frame/ui_frame_bind.h"
#include "frame/ui_frame_text.h"
#include "frame/ui_frame_write.h"
#include "frame/ui_frame_dlgproc.h"
#include "frame/ui_frame_help.h"
