au BufRead,BufNewFile *.evt setfiletype evt
