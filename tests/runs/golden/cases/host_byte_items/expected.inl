INLINE(
                        (*            ; Bytes the host fills in: a disp*)
                        (*            ; ([BP+<ROW]) and DB of a host na*)
                        (*ROW       EXT                                *)
                        (*K         EQU 300                            *)
$8A/$66/<ROW            (*L1        MOV AH,[BP+<ROW] ;8A 66 <ROW       *)
/$8A/$66/$05            (*          MOV AH,[BP+<5]                     *)
/$8A/$66/$80            (*          MOV AH,[BP+<-128]                  *)
/$8A/$66/               (*          MOV AH,[BP+<200] ;too large for one*)
/$8B/$40/<ROW+2         (*          MOV AX,[BX+SI+<ROW+2]              *)
/$88/$44/<ROW           (*          MOV [SI+<ROW],AL                   *)
/$FF/$46/               (*          INC WORD PTR [BP+<K]               *)
/$8D/$73/<ROW           (*          LEA SI,[BP][DI+<ROW]               *)
/$8A/$66/$00            (*          MOV AH,[BP+<L1]                    *)
                        (*          MOV AH,<ROW[BP] ;the mark only insi*)
                        (*          MOV AH,[<ROW] ;and only after a reg*)
                        (*          MOV AX,<5 ;no other operand begins *)
/<ROW/$01/<ROW+1/$41
                        (*          DB ROW,1,ROW+1,'A'                 *)
/$01/$02/$03/$04/$05/<ROW/$07
                        (*          DB 1,2,3,4,5,ROW,7                 *)
);
8 Errors occurred.
