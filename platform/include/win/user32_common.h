// The common controls beside the up-down control: tool tips, tree views and
// list views in report view. Included through win/user32.h.
#pragma once

#include "win/types.h"

// Notification codes are unsigned and count down from each family's base. With a 32-bit UINT,
// NM_FIRST is 0, so NM_CLICK is 0U - 2U = 0xFFFFFFFE, and each family takes the numbers just below
// its own base.
#define NM_FIRST (0U - 0U)
#define NM_CLICK (NM_FIRST - 2U)
#define NM_DBLCLK (NM_FIRST - 3U)

// ---- Tool tips ("tooltips_class32") -------------------------------------------
#define TOOLTIPS_CLASSW u"tooltips_class32"
// TTS_ bits are window styles of the tool tip class and go in CreateWindowExW's style together
// with the WS_ bits above them.
#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_RTLREADING 0x0004u
#define TTF_SUBCLASS 0x0010u

// These are indices, not bits: they pick the one delay that TTM_SETDELAYTIME or TTM_GETDELAYTIME
// works on.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

// Casting -1 through LONG_PTR gives a pointer with every bit set. It marks lpszText as holding no
// text of its own, so it is to be compared and never read.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)

// The caller sets cbSize to sizeof(TOOLINFOW). Which of uId, rect and hinst matter follows from
// uFlags and from what lpszText holds, as the field comments say.
struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;    // the window that hears the tool's notifications
    UINT_PTR uId; // the tool's window with TTF_IDISHWND, else the caller's id
    RECT rect;
    HINSTANCE hinst; // with a resource id in lpszText
    LPWSTR lpszText; // a text, MAKEINTRESOURCE(id) or LPSTR_TEXTCALLBACKW
    LPARAM lParam;
    void* lpReserved;
};

// TTM_ numbers sit in the WM_USER range, so they mean something only to a tool tip window.
// TTM_ACTIVATE is WM_USER + 1 = 0x0401, the same number as DM_SETDEFID.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)

// TTN_FIRST is 0U - 520U, so TTN_GETDISPINFOW is 0U - 530U; TTN_NEEDTEXTW is the same code under a
// second name.
#define TTN_FIRST (0U - 520U)
#define TTN_SHOW (TTN_FIRST - 1U)
#define TTN_POP (TTN_FIRST - 2U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10U)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW

// TTN_GETDISPINFOW: the owner points lpszText at a text (read up to
// QOVA_TOOLTIP_TEXT_MAX characters), fills szText, or names a string resource
// with hinst and MAKEINTRESOURCE in lpszText.
#define QOVA_TOOLTIP_TEXT_MAX 1024
// Opens with NMHDR, so WM_NOTIFY's lParam is read as NMHDR first and cast here once hdr.code is
// TTN_GETDISPINFOW. A filled szText holds at most 79 characters and its terminator.
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

// ---- Tree views ("SysTreeView32") ---------------------------------------------
#define WC_TREEVIEWW u"SysTreeView32"
// TREEITEM_ is only declared, so an HTREEITEM can be stored, compared and passed but never
// dereferenced by callers.
struct TREEITEM_;
typedef TREEITEM_* HTREEITEM;
// The four markers are -0x10000 to -0x0FFFD wrapped into ULONG_PTR, four consecutive values at the
// top of the range. They take the place of an item handle in TVINSERTSTRUCTW.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_SHOWSELALWAYS 0x0020u

// TVIF_ bits in TVITEMW::mask say which of its fields carry data; they combine freely.
#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

// TVIS_ bits go in TVITEMW::state, and stateMask picks which of them the call reads or changes.
#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u

// A selector for TVM_GETNEXTITEM, not a bit set: TVGN_CARET is 9, not TVGN_NEXT | TVGN_PARENT.
#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_CARET 0x0009u

// TVE_TOGGLE is 3, the same as TVE_COLLAPSE | TVE_EXPAND.
#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
// hParent is an item or TVI_ROOT. hInsertAfter is a sibling under that parent, or one of
// TVI_FIRST, TVI_LAST or TVI_SORT.
struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};

// TVM_INSERTITEMW is 0x1100 + 50 = 0x1132 and TVM_GETITEMW is 0x113E. The tree block starts above
// the list view's block, which starts at LVM_FIRST 0x1000.
#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

// TVN_SELCHANGINGW is 0U - 450U; in each pair, the -ING code is one above its -ED code.
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGW (TVN_FIRST - 50U)
#define TVN_SELCHANGEDW (TVN_FIRST - 51U)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54U)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55U)
#define TVN_DELETEITEMW (TVN_FIRST - 58U)

// ---- List views ("SysListView32"), report view ---------------------------------
#define WC_LISTVIEWW u"SysListView32"
// LVS_ICON 0 and LVS_REPORT 1 are values of one view field rather than flags, so a style without
// LVS_REPORT is icon view.
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_NOSORTHEADER 0x8000u

// LVS_EX_ bits reuse the LVS_ numbers (LVS_EX_GRIDLINES and LVS_REPORT are both 1). They go
// through LVM_SETEXTENDEDLISTVIEWSTYLE and never into the window style.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_FULLROWSELECT 0x00000020u

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
// Covers bits 12 to 15, so a state image number n sits there as n << 12; for example, 2 << 12 =
// 0x2000.
#define LVIS_STATEIMAGEMASK 0xF000u

// Flags for LVM_GETNEXTITEM; LVNI_ALL is 0, which adds no condition.
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// Passed to LVM_SETCOLUMNWIDTH in place of a pixel count; being negative, neither can be taken for
// a width.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
// Repeats NMLISTVIEW's fields in the same order and adds uKeyFlags, so a pointer to it may also be
// read through NMLISTVIEW.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

// The offsets are not listed in order: LVM_INSERTCOLUMNW is 0x1061, below LVM_GETITEMTEXTW at
// 0x1073.
#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)

// LVN_ITEMCHANGING is LVN_FIRST itself, 0U - 100U, and the other codes count down from it.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0U)
#define LVN_ITEMCHANGED (LVN_FIRST - 1U)
#define LVN_DELETEITEM (LVN_FIRST - 3U)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4U)
