resource 'DITL' 128 { items { button 10 10 30 80 "OK" checkbox 40 10 60 120 "Check" radio 70 10 90 120 "Radio" statictext 100 10 120 200 "Text ^0" edittext 130 10 150 200 "Edit" icon 10 200 42 232 128 picture 50 200 90 260 128 control 160 10 180 100 128 user 190 10 200 20 } }
resource 'STR#' 2000 "Strings" purgeable { strings { "one" "two" } }
resource 'DLOG' 128 { dialog 40 40 240 340 proc 1 visible 1 goaway 0 refcon 7 ditl 128 title "Fuzz" }
resource 'ALRT' 128 { alert 40 40 140 300 ditl 128 stages 0x5555 }
resource 'MENU' 128 { menu 128 "File" { item "New" key 'N' item "Open..." key 'O' item "-" item "Quit" key 'Q' mark 18 style 1 } }
resource 'CNTL' 128 { rect 10 10 30 100 int16 0 int8 1 int8 0 int16 1 int16 0 int16 1 int32 0 pstring "Check" }
