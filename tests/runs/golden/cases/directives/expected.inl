INLINE(
                        (*            ; directives only                *)
                        (*COUNT     EQU 10                             *)
{*=256}
                        (*          ORG 100H                           *)
                        (*START                                        *)
$00/$00/$00
                        (*BUF       DS 3                               *)
                        (*          DS 0                               *)
                        (*          DS -1                              *)
/$00/$00/$00/$00/$00/$00/$00/$00/$00/$00
                        (*NEXT      DS COUNT                           *)
                        (*V         SET 5                              *)
                        (*V         SET V+1                            *)
                        (*D1        DL 1234H                           *)
                        (*PUTCH     EXT                                *)
                        (*          EQU 7                              *)
                        (*          ORG PUTCH                          *)
                        (*START     EQU 1                              *)
                        (*COUNT     EQU 11                             *)
                        (*          END                                *)
);
6 Errors occurred.
