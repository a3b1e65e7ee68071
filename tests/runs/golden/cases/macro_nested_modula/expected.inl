CODE (
                        (*          OUTER 1,2 ; first                  *)
0001H,0002H
                        (*          DB 1,2                             *)
                        (*          INNER                              *)
,0090H                  (*          NOP                                *)
,0026H
                        (*LA        DB '&'                             *)
                        (*          ENDM                               *)
                        (*          OUTER 'A,B'                        *)
,0041H,002CH,0042H,0000H
                        (*          DB 'A,B',Y                         *)
                        (*          INNER                              *)
,0090H                  (*          NOP                                *)
,0026H
                        (*LB        DB '&'                             *)
                        (*          ENDM                               *)
                        (*MB        EMPTY                              *)
,0005H,0000H            (*          DW 'ABC',5                         *)
,0001H,0000H,0000H
                        (*          DB 1,,UNDEF                        *)
                        (*FOO       EQU 3                              *)
                        (*          FOO                                *)
,00BCH,000AH            (*          DW 0ABCH                           *)
);
12 Errors occurred.
